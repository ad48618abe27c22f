// The settings table: one row per control of the panel's settings (spinner or switch) and per
// value the panel sets through its list and buttons. The panel draws its controls from it, the
// test's step applies the world switches and the debug-draw flags by it, the settings record
// takes its start-up values from it, world files keep the switches marked for them in the
// world's own flags, and recordings write and read every row by name.

#ifndef SETTINGS_TABLE_H
#define SETTINGS_TABLE_H

#include <box2d/box2d.h>

#include <cstddef>
#include <string>

struct Settings;

enum class SettingKind
{
    e_int,   ///< an int32 field of Settings, a spinner within [min, max]
    e_flag,  ///< an int32 0/1 field of Settings, a check box
    e_float, ///< a float of the shell's, a spinner within [min, max]
    e_bool,  ///< a bool of the shell's, a check box
    e_row,   ///< an int of the shell's naming a row of the test list
    e_size,  ///< an int of the shell's within [min, max], pixels; no control of its own
};

/// Where the panel shows a row, top to bottom.
enum class SettingGroup
{
    e_spinner,     ///< below the test list
    e_worldSwitch, ///< below the spinners
    e_drawSwitch,  ///< in the "Draw" box
    e_saveSwitch,  ///< with "Save World", below the buttons
    e_other,       ///< no control of its own: set by the list, a button or a drag
};

struct SettingRow
{
    const char* name;  ///< the name a recording gives it
    const char* label; ///< the panel's label; null in SettingGroup::e_other
    SettingKind kind;
    SettingGroup group;
    int32 Settings::*field; ///< of an e_int or e_flag row, else null
    void* (*variable)();    ///< of an e_float, e_bool or e_row row (float, bool, int), else null
    double initial;         ///< the value at start-up
    double min;             ///< limits of the value (an e_row's: the list's rows)
    double max;
    uint32 drawBit; ///< the b2Draw flag an e_flag row sets in the test's step, or 0
    /// A switch world files keep in the world's flags: the world's own getter and setter.
    bool (b2World::*worldGet)() const;
    void (b2World::*worldSet)(bool);
    bool recorded; ///< recordings keep it
};

/// The rows, in the order a recording's header lists them.
extern const SettingRow k_settingRows[];
extern const size_t k_settingCount;

/// The table as a range, for range-for loops.
struct SettingRange
{
    const SettingRow* begin() const { return k_settingRows; }
    const SettingRow* end() const { return k_settingRows + k_settingCount; }
};
inline SettingRange SettingRows()
{
    return SettingRange();
}

/// The row called `name`, or null.
const SettingRow* FindSetting(const std::string& name);
/// Whether world files keep the row (it has the world's getter and setter).
inline bool KeptByWorldFiles(const SettingRow& row)
{
    return row.worldGet != nullptr;
}

/// The row's value now (g_settings's field, or the shell's variable) as a recording writes it.
std::string SettingText(const SettingRow& row);
/// Whether `text` is a value the row may take (an e_row's: any row number).
bool ValidSettingText(const SettingRow& row, const std::string& text);
/// Sets the row's value from a text ValidSettingText accepts.
void SetSettingText(const SettingRow& row, const std::string& text);

/// Copies the switches world files keep.
void CopyWorldSwitches(const Settings& from, Settings& to);
/// The switches world files keep, as the world has them.
void TakeWorldSwitches(const b2World& world, Settings& settings);
/// Sets the world's flags from the switches (on when > 0).
void ApplyWorldSwitches(const Settings& settings, b2World& world);
/// The debug-draw flags the switches ask for.
uint32 DrawFlags(const Settings& settings);

#endif
