#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

// The settings store. Keys live below the settings root "\Software\Vellomark\Tessivox\0.8\" and
// are named by paths relative to it ("WaveStream", "Toolbars\StandardToolbar"; "\" or "/"
// separate levels, and a path may also start with the full root). Values are typed: string,
// 32-bit integer or binary. Everything is kept in one INI file per user,
// $XDG_CONFIG_HOME/Vellomark/Tessivox-0.8.conf (~/.config when XDG_CONFIG_HOME is unset).
//
// A key exists once it has been created, even while it holds nothing (some settings are
// signalled by a key's mere existence). UI thread; an open key is not shared between threads.
class RegistryKey {
public:
    enum class ValueType { None, String, Integer, Binary };

    static constexpr std::string_view Root = "\\Software\\Vellomark\\Tessivox\\0.8\\";

    // Opens a key; with `create` it is made when missing, else a missing key gives nullopt.
    static std::optional<RegistryKey> Open(std::string_view path, bool create);
    static bool KeyExists(std::string_view path);
    // Deletes a key with all its values and subkeys; false when it did not exist.
    static bool DeleteKey(std::string_view path);
    // The file that holds the store.
    static std::string FilePath();

    RegistryKey(RegistryKey&&) noexcept;
    RegistryKey& operator=(RegistryKey&&) noexcept;
    ~RegistryKey();  // writes pending changes

    const std::string& Path() const noexcept { return path; }

    bool ValueExists(std::string_view name) const;
    ValueType GetValueType(std::string_view name) const;
    // A value that is missing or of another type gives nullopt.
    std::optional<std::string> ReadString(std::string_view name) const;
    std::optional<int32_t> ReadInteger(std::string_view name) const;
    std::optional<std::vector<uint8_t>> ReadBinary(std::string_view name) const;

    void WriteString(std::string_view name, std::string_view value);
    void WriteInteger(std::string_view name, int32_t value);
    void WriteBinary(std::string_view name, const void* data, size_t size);
    bool DeleteValue(std::string_view name);

    std::vector<std::string> GetValueNames() const;
    std::vector<std::string> GetKeyNames() const;

    // Writes pending changes to the file; false when the file could not be written.
    bool Flush();

private:
    RegistryKey(std::string path, std::unique_ptr<QSettings> settings);

    std::string path;                     // normalised, "/"-separated, relative to the root
    std::unique_ptr<QSettings> settings;  // group opened at `path`
};
