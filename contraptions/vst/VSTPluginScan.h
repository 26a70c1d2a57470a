#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

class PXContraptionFactory;
class VSTContraptionMaker;

// The "VST Plugins" submenu of the New menu, without the toolkit: each level lists its subfolders
// first, then its plug-ins, each group sorted by caption (case ignored). The main window builds
// its menu from it; an item's click makes a contraption of the maker (GetIndex in the factory).
struct VSTPluginMenu {
    struct Item {
        std::string caption;          // the type name
        VSTContraptionMaker* maker;   // lives for the run
    };
    std::string caption;                  // "VST Plugins", or the folder's name
    std::vector<VSTPluginMenu> submenus;  // sorted, none empty
    std::vector<Item> items;              // sorted
};

// A run of a long menu level's entries shown as one submenu: entries first .. first + count - 1,
// and the submenu's caption.
struct VSTMenuGroup {
    size_t first = 0;
    size_t count = 0;
    std::string caption;
};
// The most entries one menu level shows; longer levels are shown in groups.
inline constexpr size_t kVSTMenuMaximum = 30;
// The longest caption of a group made of two names, in characters.
inline constexpr size_t kVSTGroupCaptionMaximum = 48;
// Splits the `count` captions from `first` on of `captions` (sorted, case ignored) into `groups`
// runs of nearly equal length, in order. Each run is captioned with its first and last captions
// joined by an en dash ("art-delay-mono – graph-equalizer-x16-lr"), whole where the two fit in
// kVSTGroupCaptionMaximum characters. Where they do not, each end is cut after a whole word (parted
// by "-", "_", "." or a blank), keeping at least as many words as it takes to tell it from the
// caption next to it outside the run and from the run's other end, the shorter end lengthened
// first while the caption fits. A run whose two ends are the same shows its caption once.
std::vector<VSTMenuGroup> VSTMenuGroups(const std::vector<std::string>& captions, size_t first, size_t count,
                                        size_t groups);

// The plug-in folders, in scan order: "VSTplugins" beside the executable, each absolute entry of
// $VST_PATH (":"-separated), ~/.vst, ~/.lxvst, /usr/local/lib/vst, /usr/local/lib/lxvst,
// /usr/lib/vst, /usr/lib/lxvst. When TESSIVOX_VST_FOLDERS is set, its absolute entries alone
// (tests point the scan at a folder of their own). Relative entries are never used: they would
// name the working folder.
std::vector<std::filesystem::path> VSTPluginFolders();

// The type name of a plug-in library: its file name without the extension, every character that
// is not a letter, digit, "_" or "-" replaced by "_".
std::string VSTTypeName(const std::filesystem::path& library);

// Scans every plug-in folder into `menu` (captioned "VST Plugins"): every "*.so" file at any
// depth becomes a maker, registered with the factory after every type before it, and an item,
// except a library whose symbol table shows no entry point (VSTCheckEntryPoint: Missing).
// A type name already taken (a built-in type or an earlier plug-in) is skipped: documents could
// not tell the two apart. Folders reached again through symbolic links are scanned once.
// Libraries are not loaded. True when at least one plug-in was found. UI thread, at start-up.
bool BuildPluginMenu(VSTPluginMenu& menu);
// Scans one folder tree into `menu`; sets `found` when it added anything. `visited` holds the
// canonical folders already scanned.
void ScanPluginFolder(const std::filesystem::path& folder, VSTPluginMenu& menu, bool& found,
                      std::set<std::filesystem::path>& visited);

// Registers the scanned makers, in scan order, with a new factory; the type list calls it after
// the built-in types.
void VSTRegisterPluginTypes(PXContraptionFactory& factory);
// The scanned makers, in scan order.
const std::vector<VSTContraptionMaker*>& VSTPluginMakers();
// Destroys every scanned maker, unloading the libraries. Call after the document is gone and
// while the application object still exists; at static exit makers are destroyed without
// unloading. UI thread.
void VSTUnloadPlugins();
