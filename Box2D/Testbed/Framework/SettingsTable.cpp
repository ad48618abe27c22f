/*
 * Keeps a table of settings, each row giving a name, a range and the place of the value, and works
 * on settings by going over those rows. A value lives either in a Settings member, reached through
 * field, or in a variable whose address the row's function returns; the row's kind decides which
 * is used. Text from outside goes through FindSetting, then ValidSettingText, then SetSettingText,
 * which does no checking itself. World switches also carry the b2World getter and setter that move
 * them between a world and a Settings, and some draw switches carry a bit for DrawFlags.
 */
#include "SettingsTable.h"

#include "CreateTools.h"
#include "RecordingFormat.h"
#include "Shell.h"

#include <cstdint>
#include <cstdlib>

namespace
{

// Null member pointers for rows that are no world switch. The casts are needed because auto would
// otherwise deduce the type of nullptr itself.
constexpr auto k_noGet = static_cast<bool (b2World::*)() const>(nullptr);
constexpr auto k_noSet = static_cast<void (b2World::*)(bool)>(nullptr);

constexpr SettingRow Spinner(const char* name, const char* label, int32 Settings::*field,
                             double initial, double min, double max)
{
    // The values go in by position, here and in the other builders, so their order must follow
    // that of SettingRow.
    return {name,
            label,
            SettingKind::e_int,
            SettingGroup::e_spinner,
            field,
            nullptr,
            initial,
            min,
            max,
            0,
            k_noGet,
            k_noSet,
            true};
}

// get and set must belong to the same property of the world: TakeWorldSwitches reads through one
// and ApplyWorldSwitches writes through the other.
constexpr SettingRow WorldSwitch(const char* name, const char* label, int32 Settings::*field,
                                 double initial, bool (b2World::*get)() const,
                                 void (b2World::*set)(bool))
{
    return {name,
            label,
            SettingKind::e_flag,
            SettingGroup::e_worldSwitch,
            field,
            nullptr,
            initial,
            0,
            1,
            0,
            get,
            set,
            true};
}

// A drawBit left at 0 makes DrawFlags pass over the row.
constexpr SettingRow DrawSwitch(const char* name, const char* label, int32 Settings::*field,
                                double initial, uint32 drawBit = 0)
{
    return {name,
            label,
            SettingKind::e_flag,
            SettingGroup::e_drawSwitch,
            field,
            nullptr,
            initial,
            0,
            1,
            drawBit,
            k_noGet,
            k_noSet,
            true};
}

// A flag without a label, initially 0.
constexpr SettingRow Other(const char* name, int32 Settings::*field)
{
    return {name,
            nullptr,
            SettingKind::e_flag,
            SettingGroup::e_other,
            field,
            nullptr,
            0,
            0,
            1,
            0,
            k_noGet,
            k_noSet,
            true};
}

/// A value of the panel's own controls (the Create section's), in [0, max].
constexpr SettingRow Choice(const char* name, int32 Settings::*field, double initial, double max)
{
    return {name,
            nullptr,
            SettingKind::e_int,
            SettingGroup::e_other,
            field,
            nullptr,
            initial,
            0,
            max,
            0,
            k_noGet,
            k_noSet,
            true};
}

} // namespace

// A constexpr array has internal linkage by default; this declaration gives it external linkage,
// so that other files can use the table.
extern const SettingRow k_settingRows[];
// In the rows written out by hand the function must return the address of the type its kind stands
// for: float for e_float, bool for e_bool, int for e_row and e_size. The address comes back as
// void*, so the compiler cannot catch a wrong pairing.
constexpr SettingRow k_settingRows[] = {
    {"selection", nullptr, SettingKind::e_row, SettingGroup::e_other, nullptr,
     []() -> void* { return &g_testSelection; }, 0, 0, 0, 0, k_noGet, k_noSet, true},
    Spinner("velocityIters", "Vel Iters", &Settings::velocityIters, 8, 1, 500),
    Spinner("positionIters", "Pos Iters", &Settings::positionIters, 3, 0, 100),
    {"hertz", "Hertz", SettingKind::e_float, SettingGroup::e_spinner, nullptr,
     []() -> void* { return &g_panelHertz; }, 60, 5, 200, 0, k_noGet, k_noSet, true},
    WorldSwitch("useSleep", "Sleep", &Settings::useSleep, 1, &b2World::GetAllowSleeping,
                &b2World::SetAllowSleeping),
    WorldSwitch("useWarmStarting", "Warm Starting", &Settings::useWarmStarting, 1,
                &b2World::GetWarmStarting, &b2World::SetWarmStarting),
    WorldSwitch("useTimeOfImpact", "Time of Impact", &Settings::useTimeOfImpact, 1,
                &b2World::GetContinuousPhysics, &b2World::SetContinuousPhysics),
    WorldSwitch("useSubStepping", "Sub-Stepping", &Settings::useSubStepping, 0,
                &b2World::GetSubStepping, &b2World::SetSubStepping),
    DrawSwitch("showShapes", "Shapes", &Settings::showShapes, 1, b2Draw::e_shapeBit),
    DrawSwitch("showJoints", "Joints", &Settings::showJoints, 1, b2Draw::e_jointBit),
    DrawSwitch("showAABBs", "AABBs", &Settings::showAABBs, 0, b2Draw::e_aabbBit),
    DrawSwitch("showContactPoints", "Contact Points", &Settings::showContactPoints, 0),
    DrawSwitch("showContactNormals", "Contact Normals", &Settings::showContactNormals, 0),
    DrawSwitch("showContactImpulses", "Contact Impulses", &Settings::showContactImpulses, 0),
    DrawSwitch("showFrictionImpulses", "Friction Impulses", &Settings::showFrictionImpulses, 0),
    DrawSwitch("showCentersOfMass", "Center of Masses", &Settings::showCentersOfMass, 0,
               b2Draw::e_centerOfMassBit),
    DrawSwitch("showStatistics", "Statistics", &Settings::showStatistics, 0),
    DrawSwitch("showProfile", "Profile", &Settings::showProfile, 0),
    Other("paused", &Settings::paused),
    Other("stepOnce", &Settings::stepOnce),
    {"panelWidth", nullptr, SettingKind::e_size, SettingGroup::e_other, nullptr,
     []() -> void* { return &g_panelWidth; }, k_panelWidth, k_minPanelWidth, k_maxPanelWidth, 0,
     k_noGet, k_noSet, true},
    {"readableFloats", "Readable floats", SettingKind::e_bool, SettingGroup::e_saveSwitch, nullptr,
     []() -> void* { return &g_readableFloats; }, 0, 0, 1, 0, k_noGet, k_noSet, true},
    Choice("createTool", &Settings::createTool, 0, k_createToolCount),
    Choice("createBodyType", &Settings::createBodyType, b2_dynamicBody, b2_dynamicBody),
    Choice("createJointKind", &Settings::createJointKind, 0, k_createJointKindCount - 1),
    Other("createGrid", &Settings::createGrid),
    {"createGridSize", nullptr, SettingKind::e_float, SettingGroup::e_other, nullptr,
     []() -> void* { return &CreateGridSize(); }, k_createGridDefault, k_createGridMin,
     k_createGridMax, 0, k_noGet, k_noSet, true},
};
const size_t k_settingCount = sizeof k_settingRows / sizeof k_settingRows[0];

// An exact, case-sensitive match; the first row of that name wins. Null means an unknown name, so
// callers with unchecked text must test for it.
const SettingRow* FindSetting(const std::string& name)
{
    for (const SettingRow& row : SettingRows())
    {
        if (name == row.name)
        {
            return &row;
        }
    }
    return nullptr;
}

std::string SettingText(const SettingRow& row)
{
    switch (row.kind)
    {
    case SettingKind::e_int:
    case SettingKind::e_flag:
        // Only these two kinds have a field; for the others it is null and variable must be used.
        return std::to_string(g_settings.*row.field);
    case SettingKind::e_float:
        return FloatText(*static_cast<float*>(row.variable()));
    case SettingKind::e_bool:
        return *static_cast<bool*>(row.variable()) ? "1" : "0";
    case SettingKind::e_row:
    case SettingKind::e_size:
        break;
    }
    // Rows and sizes share this line, as both are plain int variables.
    return std::to_string(*static_cast<int*>(row.variable()));
}

bool ValidSettingText(const SettingRow& row, const std::string& text)
{
    long long number = 0;
    float real = 0.0f;
    switch (row.kind)
    {
    case SettingKind::e_float:
        // The limits themselves are allowed: for hertz, 5 and 200 pass and 4.5 does not. A NaN
        // fails both comparisons and is refused.
        return ParseFloat(text, real) && real >= row.min && real <= row.max;
    case SettingKind::e_row:
        // The table's limits for this kind are both 0 and are not used. Any number from 0 up
        // passes, so whether the list holds such a row must be checked elsewhere.
        return ParseInt(text, 0, INT32_MAX, number);
    case SettingKind::e_int:
    case SettingKind::e_flag:
    case SettingKind::e_bool:
    case SettingKind::e_size:
        break;
    }
    // Both ends are allowed: velocityIters takes 1 to 500, so 0 and 501 are refused.
    return ParseInt(text, (long long)row.min, (long long)row.max, number);
}

// Expects text that ValidSettingText has accepted. Without that, strtol would turn a word into 0,
// which for velocityIters is below its minimum of 1.
void SetSettingText(const SettingRow& row, const std::string& text)
{
    // Used by the integer kinds only; a float such as 59.5 would be cut to 59 here and is parsed
    // afresh in its own case.
    const int number = int(std::strtol(text.c_str(), nullptr, 10));
    switch (row.kind)
    {
    case SettingKind::e_int:
    case SettingKind::e_flag:
        g_settings.*row.field = number;
        return;
    case SettingKind::e_float:
        *static_cast<float*>(row.variable()) = std::strtof(text.c_str(), nullptr);
        return;
    case SettingKind::e_bool:
        *static_cast<bool*>(row.variable()) = text == "1";
        return;
    case SettingKind::e_row:
    case SettingKind::e_size:
        *static_cast<int*>(row.variable()) = number;
        return;
    }
}

void CopyWorldSwitches(const Settings& from, Settings& to)
{
    for (const SettingRow& row : SettingRows())
    {
        // The same test chooses the rows in the three functions here, so they cover the same
        // switches. A row that passes it needs a field, a getter and a setter, since none is
        // checked for null.
        if (KeptByWorldFiles(row))
        {
            to.*row.field = from.*row.field;
        }
    }
}

void TakeWorldSwitches(const b2World& world, Settings& settings)
{
    for (const SettingRow& row : SettingRows())
    {
        if (KeptByWorldFiles(row))
        {
            // The world's bool is stored as 1 or 0, the range a flag row allows.
            settings.*row.field = (world.*row.worldGet)() ? 1 : 0;
        }
    }
}

void ApplyWorldSwitches(const Settings& settings, b2World& world)
{
    for (const SettingRow& row : SettingRows())
    {
        if (KeptByWorldFiles(row))
        {
            (world.*row.worldSet)(settings.*row.field > 0);
        }
    }
}

uint32 DrawFlags(const Settings& settings)
{
    uint32 flags = 0;
    for (const SettingRow& row : SettingRows())
    {
        if (row.drawBit != 0)
        {
            // Adding works as a bitwise or as long as each flag is 0 or 1 and no two rows share a
            // bit; a flag of 2 would spill into the next bit. With the initial values only shapes
            // and joints are on, giving e_shapeBit + e_jointBit, 1 + 2 = 3.
            flags += uint32(settings.*row.field) * row.drawBit;
        }
    }
    return flags;
}
