/*
 * Implements typed settings keys on top of a per-user INI file accessed through QSettings. Paths
 * are normalised to slash-separated form relative to the root, a hidden marker value records that
 * a key exists even while empty, and values are stored as text with a type prefix that the readers
 * check before decoding. Each static call and each open key gets its own QSettings object; an open
 * key keeps its group begun at its path, so value names are relative to it, and syncs the file
 * when destroyed.
 */
#include "Registry.h"

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

// Every key carries this hidden value so that an empty key still exists in the INI file.
const QString kKeyMarker = QStringLiteral(".key");

// Values are stored with a type prefix, since INI text does not keep types.
const QString kStringPrefix = QStringLiteral("sz:");
const QString kIntegerPrefix = QStringLiteral("dword:");
const QString kBinaryPrefix = QStringLiteral("hex:");

// Turns either separator into '/', drops a leading root, and removes empty components, so "/a//b/"
// becomes "a/b"; an empty result names the root.
std::string NormalisePath(std::string_view raw)
{
    std::string p(raw);
    for (char& c : p)
        if (c == '\\') c = '/';
    std::string root(RegistryKey::Root);
    for (char& c : root)
        if (c == '\\') c = '/';
    // Accept the full root in front of the path.
    const std::string rootNoSlash = root.substr(1);
    // The root is tried with and without its leading slash, so a path starting "Software/"
    // followed by the rest of the root is accepted too.
    if (p.rfind(root, 0) == 0)
        p.erase(0, root.size());
    else if (p.rfind(rootNoSlash, 0) == 0)
        p.erase(0, rootNoSlash.size());
    // Collapse empty components.
    std::string out;
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        if (j > i) {
            if (!out.empty()) out += '/';
            out.append(p, i, j - i);
        }
        i = j + 1;
    }
    return out;
}

// A new QSettings on the store file for each caller, so keys opened separately share no settings
// object.
std::unique_ptr<QSettings> OpenStore()
{
    return std::make_unique<QSettings>(QString::fromStdString(RegistryKey::FilePath()), QSettings::IniFormat);
}

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Marks the key and every ancestor as existing.
void MarkKey(QSettings& store, const std::string& path)
{
    // Writes the marker once for each prefix, so "a/b" gets "a/.key" and "a/b/.key"; markers
    // already present are left alone.
    std::string prefix;
    size_t i = 0;
    while (i <= path.size() && !path.empty()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        prefix = path.substr(0, j);
        const QString marker = Q(prefix) + '/' + kKeyMarker;
        if (!store.contains(marker)) store.setValue(marker, true);
        i = j + 1;
    }
}

bool GroupExists(QSettings& store, const std::string& path)
{
    if (path.empty()) return true;
    // Without a marker, a group still counts when it holds any value, such as one written into the
    // file by hand.
    if (store.contains(Q(path) + '/' + kKeyMarker)) return true;
    store.beginGroup(Q(path));
    const bool any = !store.allKeys().isEmpty();
    store.endGroup();
    return any;
}

}  // namespace

std::string RegistryKey::FilePath()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // XDG_CONFIG_HOME is used only when it is an absolute path; otherwise HOME, or Qt's home
    // directory when HOME is unset, followed by .config.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : QDir::homePath().toStdString()) + "/.config";
    }
    return base + "/Vellomark/Tessivox-0.8.conf";
}

RegistryKey::RegistryKey(std::string path_, std::unique_ptr<QSettings> settings_)
    : path(std::move(path_)), settings(std::move(settings_))
{
    // Begins the key's group so every value name below is relative to the key; the root needs no
    // group.
    if (!path.empty()) settings->beginGroup(Q(path));
}

RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;

RegistryKey::~RegistryKey()
{
    // A moved-from key has no settings object and writes nothing.
    if (settings) settings->sync();
}

std::optional<RegistryKey> RegistryKey::Open(std::string_view rawPath, bool create)
{
    std::string p = NormalisePath(rawPath);
    auto store = OpenStore();
    if (!GroupExists(*store, p)) {
        if (!create) return std::nullopt;
        // Creation only writes markers, so the key exists on later opens even before any value is
        // written.
        MarkKey(*store, p);
    }
    return RegistryKey(std::move(p), std::move(store));
}

bool RegistryKey::KeyExists(std::string_view rawPath)
{
    auto store = OpenStore();
    return GroupExists(*store, NormalisePath(rawPath));
}

bool RegistryKey::DeleteKey(std::string_view rawPath)
{
    const std::string p = NormalisePath(rawPath);
    if (p.empty()) return false;  // the root itself is never deleted
    auto store = OpenStore();
    if (!GroupExists(*store, p)) return false;
    // Removing the group drops its marker, its values and every subkey at once.
    store->remove(Q(p));
    store->sync();
    return true;
}

bool RegistryKey::ValueExists(std::string_view name) const
{
    return GetValueType(name) != ValueType::None;
}

RegistryKey::ValueType RegistryKey::GetValueType(std::string_view name) const
{
    const QString key = Q(name);
    // The marker is hidden, so it never reads as a value.
    if (key == kKeyMarker || !settings->contains(key)) return ValueType::None;
    const QString v = settings->value(key).toString();
    if (v.startsWith(kStringPrefix)) return ValueType::String;
    if (v.startsWith(kIntegerPrefix)) return ValueType::Integer;
    if (v.startsWith(kBinaryPrefix)) return ValueType::Binary;
    // A value written by hand without a prefix reads as a string.
    return ValueType::String;
}

std::optional<std::string> RegistryKey::ReadString(std::string_view name) const
{
    if (GetValueType(name) != ValueType::String) return std::nullopt;
    QString v = settings->value(Q(name)).toString();
    if (v.startsWith(kStringPrefix)) v.remove(0, kStringPrefix.size());
    return v.toStdString();
}

std::optional<int32_t> RegistryKey::ReadInteger(std::string_view name) const
{
    if (GetValueType(name) != ValueType::Integer) return std::nullopt;
    bool ok = false;
    const qlonglong n = settings->value(Q(name)).toString().mid(kIntegerPrefix.size()).toLongLong(&ok);
    // Accepts both signed and unsigned 32-bit text and keeps the bits, so 4294967295 reads as -1.
    if (!ok || n < INT32_MIN || n > UINT32_MAX) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(n));
}

std::optional<std::vector<uint8_t>> RegistryKey::ReadBinary(std::string_view name) const
{
    if (GetValueType(name) != ValueType::Binary) return std::nullopt;
    const QByteArray hex = settings->value(Q(name)).toString().mid(kBinaryPrefix.size()).toLatin1();
    // Rejects any non-hex character and an odd number of digits, so only whole bytes are decoded.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    if (hex.size() % 2 != 0) return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(hex);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void RegistryKey::WriteString(std::string_view name, std::string_view value)
{
    settings->setValue(Q(name), kStringPrefix + Q(value));
}

void RegistryKey::WriteInteger(std::string_view name, int32_t value)
{
    settings->setValue(Q(name), kIntegerPrefix + QString::number(value));
}

void RegistryKey::WriteBinary(std::string_view name, const void* data, size_t size)
{
    const QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
    // Stored as lowercase hex text, two digits per byte.
    settings->setValue(Q(name), kBinaryPrefix + QString::fromLatin1(bytes.toHex()));
}

bool RegistryKey::DeleteValue(std::string_view name)
{
    // Returns false for a missing value and for the hidden marker, which ValueExists reports as
    // absent.
    if (!ValueExists(name)) return false;
    settings->remove(Q(name));
    return true;
}

std::vector<std::string> RegistryKey::GetValueNames() const
{
    std::vector<std::string> names;
    for (const QString& k : settings->childKeys())
        if (k != kKeyMarker) names.push_back(k.toStdString());
    return names;
}

std::vector<std::string> RegistryKey::GetKeyNames() const
{
    std::vector<std::string> names;
    // The subgroups of the key's group are its subkeys.
    for (const QString& g : settings->childGroups()) names.push_back(g.toStdString());
    return names;
}

bool RegistryKey::Flush()
{
    settings->sync();
    return settings->status() == QSettings::NoError;
}
