// The plotted series as CSV, and the new file they are written to.

#include "Plots.h"
#include "CsvField.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

/// ",value": the shortest text that reads back to it; nothing after the comma for NaN.
template <typename Number> void AddNumber(std::string& row, Number value)
{
    row += ',';
    if (!std::isnan(value))
    {
        char text[32];
        const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
        row.append(text, result.ptr);
    }
}

/// A column name from a label: "motor torque" -> "motor_torque".
std::string ColumnName(const char* prefix, const char* label)
{
    std::string name = std::string(prefix) + label;
    for (char& c : name)
    {
        c = c == ' ' ? '_' : c;
    }
    return name;
}

/// Ignores SIGXFSZ while it lives, so that a write past the file-size limit fails with EFBIG
/// and its reason instead of ending the program; a handler of the program's own stays.
class FileSizeSignalIgnored
{
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        m_changed = ::sigaction(SIGXFSZ, nullptr, &m_previous) == 0 &&
                    (m_previous.sa_flags & SA_SIGINFO) == 0 && m_previous.sa_handler == SIG_DFL &&
                    ::sigaction(SIGXFSZ, &ignore, nullptr) == 0;
    }
    ~FileSizeSignalIgnored()
    {
        if (m_changed)
        {
            ::sigaction(SIGXFSZ, &m_previous, nullptr);
        }
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction m_previous = {};
    bool m_changed = false;
};

bool WriteAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return false;
        }
        written += size_t(n);
    }
    return true;
}

/// Gives the file `from` the name `to` unless a file has that name (errno EEXIST then).
bool MoveToNewName(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    {
        return true;
    }
    // A file system without the flag: a link never replaces a file either.
    return (errno == EINVAL || errno == ENOSYS) && ::link(from.c_str(), to.c_str()) == 0;
}

} // namespace

std::string PlotsCsv(const PlotSamples& samples, const PlotSelection& selection)
{
    const bool body = selection.body >= 0;
    const bool joint = selection.joint >= 0;
    const JointMeasures measures = JointMeasuresOf(selection.jointType);
    std::string text = "frame,step";
    if (body)
    {
        text += ",body,name,x,y,angle,vx,vy,angular_velocity,speed,kinetic_energy";
    }
    if (joint)
    {
        text += ",joint,joint_name,joint_force_x,joint_force_y,joint_torque";
        if (measures.motor != nullptr)
        {
            text += "," + ColumnName("joint_", measures.motor);
        }
        if (measures.position != nullptr)
        {
            text += "," + ColumnName("joint_", measures.position);
        }
    }
    text += ",world_kinetic_energy,awake_bodies,touching_contacts,step_ms\n";

    const std::string bodyFields =
        body ? "," + std::to_string(selection.body) + "," + CsvField(selection.bodyName) : "";
    const std::string jointFields =
        joint ? "," + std::to_string(selection.joint) + "," + CsvField(selection.jointName) : "";
    for (const PlotFrame& sample : samples.Frames())
    {
        std::string row = std::to_string(sample.frame) + "," + std::to_string(sample.steps);
        if (body)
        {
            row += bodyFields;
            for (int value : {e_bodyX, e_bodyY, e_bodyAngle, e_bodyVelocityX, e_bodyVelocityY,
                              e_bodyAngularVelocity})
            {
                AddNumber(row, sample.Body(selection.body, value));
            }
            AddNumber(row, std::hypot(sample.Body(selection.body, e_bodyVelocityX),
                                      sample.Body(selection.body, e_bodyVelocityY)));
            AddNumber(row, sample.Body(selection.body, e_bodyKineticEnergy));
        }
        if (joint)
        {
            row += jointFields;
            for (int value : {e_jointForceX, e_jointForceY, e_jointTorque})
            {
                AddNumber(row, sample.Joint(selection.joint, value));
            }
            if (measures.motor != nullptr)
            {
                AddNumber(row, sample.Joint(selection.joint, e_jointMotor));
            }
            if (measures.position != nullptr)
            {
                AddNumber(row, sample.Joint(selection.joint, e_jointPosition));
            }
        }
        AddNumber(row, sample.kineticEnergy);
        row += "," + std::to_string(sample.awakeBodies) + "," +
               std::to_string(sample.touchingContacts);
        AddNumber(row, sample.stepMs);
        text += row + "\n";
    }
    return text;
}

bool WriteNewFile(const std::string& path, const std::string& text, std::string& error)
{
    const FileSizeSignalIgnored signalIgnored;
    const auto fail = [&](const char* what)
    {
        error = "Could not write " + path + ": " + what;
        return false;
    };
    // Written whole beside its name, then moved to it (MoveToNewName): the name appears only
    // once all the text is on disk.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
        {
            return fail(std::strerror(errno));
        }
    }
    if (fd < 0)
    {
        return fail("no temporary file could be made beside it");
    }
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    int reason = errno;
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        reason = errno;
    }
    if (ok && !MoveToNewName(temporary, path))
    {
        ok = false;
        reason = errno;
    }
    ::unlink(temporary.c_str()); // left only where the move failed or linked it
    if (!ok)
    {
        return fail(reason == EEXIST ? "a file of that name exists" : std::strerror(reason));
    }
    return true;
}
