// worldjson run: steps a world headless, timing each step, with an optional trace and result.

#include "CsvField.h"
#include "Options.h"
#include "OutputFile.h"
#include "Progress.h"
#include "Simulation.h"
#include "WorldFile.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ostream>

namespace tool
{

namespace
{

// Steps a world without a window and measures how long each step takes. The options are checked in
// full before the world is read, and a trace file is opened before the first step, so a bad
// command line or path fails before the long work. The loop then times, checks and traces each
// step, ending early once a body is no longer finite. After the loop a failure only sets the exit
// code, so the trace, the resulting world and the report are still attempted.
constexpr long long k_maxSteps = 100000000;
// The limits of the testbed's panel.
constexpr double k_minHz = 5.0;
constexpr double k_maxHz = 200.0;
constexpr long long k_maxVelocityIterations = 500;
constexpr long long k_maxPositionIterations = 100;

// The two pointers are borrowed from the command line, which must outlive this struct; null means
// the option was not given.
struct RunOptions
{
    StepSettings settings;
    long long steps = 0;
    long long every = 1;
    const std::string* out = nullptr;
    const std::string* trace = nullptr;
    bool plain = false;
};

/// The options of `line`, or the usage error that they make.
bool ReadOptions(const CommandLine& line, RunOptions& options, std::string& error)
{
    if (!line.Has("--steps"))
    {
        error = "--steps is required";
        return false;
    }
    long long velocity = 0;
    long long position = 0;
    // The chain stops at the first option that fails, so the error text describes that one. The
    // default of 0 for the steps is never used, since their presence was checked above.
    if (!line.Int("--steps", 1, k_maxSteps, 0, &options.steps, error) ||
        !line.Float("--hz", k_minHz, true, k_maxHz, 60.0, &options.settings.hz, error) ||
        !line.Int("--velocity-iterations", 1, k_maxVelocityIterations, 8, &velocity, error) ||
        !line.Int("--position-iterations", 0, k_maxPositionIterations, 3, &position, error) ||
        !line.Int("--every", 1, LLONG_MAX, 1, &options.every, error))
    {
        return false;
    }
    // The limits of 500 and 100 checked above make these narrowing casts lossless.
    options.settings.velocityIterations = int(velocity);
    options.settings.positionIterations = int(position);
    options.out = line.Value("--out");
    options.trace = line.Value("--trace");
    options.plain = line.Has("--plain");
    if (options.plain && options.out == nullptr)
    {
        error = "--plain needs --out";
        return false;
    }
    // The parsed value is 1 both when the option is absent and when it is given as 1, so its
    // presence has to be asked for separately.
    if (line.Has("--every") && options.trace == nullptr)
    {
        error = "--every needs --trace";
        return false;
    }
    if (options.out != nullptr && options.trace != nullptr && *options.out == k_standardStream &&
        *options.trace == k_standardStream)
    {
        error = "--out and --trace cannot both be the standard output";
        return false;
    }
    return true;
}

/// "body 3 \"crate\" left the finite range at step 812" for the first body read from the file
/// that is not finite after `step`, or empty.
std::string LeftFiniteRange(long long step, WorldFile& file)
{
    // The index counts null entries too, so a body has the same number here as in the trace's body
    // column.
    const std::vector<b2Body*>& bodies = file.m_serializer.ReadBodies();
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        if (bodies[i] != nullptr &&
            worldjson::StateOf(bodies[i]) == worldjson::BodyState::e_notFinite)
        {
            const std::string name = file.m_serializer.NameOf(bodies[i]);
            return "body " + std::to_string(i) + (name.empty() ? "" : " \"" + name + "\"") + " " +
                   worldjson::LeftText(worldjson::BodyState::e_notFinite) + " at step " +
                   std::to_string(step);
        }
    }
    return std::string();
}

// Writes one CSV row per body; the field order must match the header line that RunCommand writes.
void TraceStep(long long step, WorldFile& file, std::ostream& trace)
{
    const std::vector<b2Body*>& bodies = file.m_serializer.ReadBodies();
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        if (bodies[i] != nullptr)
        {
            const b2Vec2 p = bodies[i]->GetPosition();
            trace << step << ',' << i << ',' << CsvField(file.m_serializer.NameOf(bodies[i])) << ','
                  << FormatFloat(p.x) << ',' << FormatFloat(p.y) << ','
                  << FormatFloat(bodies[i]->GetAngle()) << '\n';
        }
    }
}

// For example, 0.00025 seconds gives "0.250 ms".
std::string Milliseconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    return text;
}

/// Median and maximum of the step times (seconds).
void Report(const RunOptions& options, std::vector<float>& times, const b2World& world,
            std::ostream& report)
{
    // Needs at least one time, which holds because the step count is at least 1 and a time is
    // stored before the loop can break. The call reorders the times, so their step order is lost
    // afterwards.
    const auto middle = times.begin() + std::ptrdiff_t(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    double median = *middle;
    if (times.size() % 2 == 0)
    {
        // With an even count, the middle element is the upper of the two middle ones. The lower
        // one is the largest of those before it, which are smaller or equal but unsorted: 4, 1, 3,
        // 2 gives 3 and 2, so a median of 2.5.
        median = 0.5 * (median + *std::max_element(times.begin(), middle));
    }
    const double maximum = *std::max_element(times.begin(), times.end());
    const StepSettings& s = options.settings;
    // Counts the measured times rather than the steps asked for, so a run that ended early reports
    // the steps it made.
    report << Counted(static_cast<long long>(times.size()), "step", "steps") << " at "
           << FormatNumber(s.hz) << " Hz (" << s.velocityIterations << " velocity, "
           << s.positionIterations << " position iterations)\n"
           << "time per step: median " << Milliseconds(median) << ", maximum "
           << Milliseconds(maximum) << '\n'
           << "bodies: " << world.GetBodyCount() << ", " << CountAwakeBodies(world) << " awake";
    const int nonFinite = CountNonFiniteBodies(world);
    if (nonFinite > 0)
    {
        report << ", " << nonFinite << " not finite";
    }
    report << "\ncontacts: " << world.GetContactCount() << ", " << CountTouchingContacts(world)
           << " touching\n";
}

} // namespace

int RunCommand(const CommandLine& line, Streams& io)
{
    RunOptions options;
    std::string error;
    if (!ReadOptions(line, options, error))
    {
        return UsageError("run", error, io);
    }
    const std::unique_ptr<WorldFile> file = ReadQuietly(line.m_operands[0], false, io);
    if (!file->IsRead())
    {
        return e_problem;
    }

    OutputFile traceFile;
    std::ostream* trace = nullptr;
    if (options.trace != nullptr)
    {
        if (*options.trace == k_standardStream)
        {
            trace = &io.out;
        }
        else
        {
            if (!traceFile.Open(*options.trace, error))
            {
                io.err << "worldjson: " << error << '\n';
                return e_problem;
            }
            trace = &traceFile.Stream();
        }
        *trace << "step,body,name,x,y,angle\n";
        // Step 0 is the world as read, traced whatever the interval is.
        TraceStep(0, *file, *trace);
    }

    b2World& world = *file->m_world;
    std::vector<float> times;
    // Reserving up front keeps the vector from reallocating during the run; at the maximum step
    // count it takes 400 MB of floats.
    times.reserve(size_t(options.steps));
    std::string blowUp;
    {
        // This scope ends the progress before the messages below, so its line is erased before
        // they reach the same stream.
        Progress progress(io);
        for (long long step = 1; step <= options.steps; ++step)
        {
            // Only the step itself lies between the two clock readings; the finite check, tracing
            // and progress are not measured.
            const auto start = Progress::Clock::now();
            StepOnce(world, options.settings);
            const auto end = Progress::Clock::now();
            times.push_back(std::chrono::duration<float>(end - start).count());
            blowUp = LeftFiniteRange(step, *file);
            // The last step is traced whatever K is: the trace ends where the run does.
            if (trace != nullptr &&
                (step % options.every == 0 || step == options.steps || !blowUp.empty()))
            {
                // With 10 steps and an interval of 4, rows appear for steps 0, 4, 8 and 10. A step
                // that blew up is traced too, so the trace shows the state that ended the run.
                TraceStep(step, *file, *trace);
            }
            if (!blowUp.empty())
            {
                break;
            }
            // Reuses the clock reading taken after the step. Step 50 of 200 shows 25%.
            progress.Update(end,
                            [&]
                            {
                                return "worldjson: step " + std::to_string(step) + " of " +
                                       std::to_string(options.steps) + " (" +
                                       std::to_string(step * 100 / options.steps) + "%)";
                            });
        }
    }

    int exitCode = e_success;
    if (!blowUp.empty())
    {
        io.err << "worldjson: " << blowUp << '\n';
        exitCode = e_problem;
    }
    // Flushing here brings out a failed write while it can still change the exit code.
    if (trace == &io.out && !trace->flush())
    {
        io.err << "worldjson: " << StandardOutputFailure(io) << " (the trace)\n";
        exitCode = e_problem;
    }
    // A trace file takes its final name only here, also after a blow-up; returning earlier would
    // discard it.
    if (trace != nullptr && trace != &io.out && !traceFile.Commit(error))
    {
        io.err << "worldjson: " << error << '\n';
        exitCode = e_problem;
    }
    if (options.out != nullptr && !WriteWorld(*file, *options.out, options.plain, io))
    {
        exitCode = e_problem;
    }
    // When the trace or the world goes to the standard output, the report moves to the standard
    // error so that it does not mix with the data.
    const bool dataOnStdout = (options.out != nullptr && *options.out == k_standardStream) ||
                              (options.trace != nullptr && *options.trace == k_standardStream);
    Report(options, times, world, dataOnStdout ? io.err : io.out);
    return exitCode;
}

} // namespace tool
