// Names shared by the benchmarks and the summary that compares them.

#ifndef BENCH_NAMES_H
#define BENCH_NAMES_H

#include <string>

namespace bench
{

/// Body counts of the generated worlds.
constexpr int k_worldSizes[] = {100, 1000, 10000, 100000};
/// The sizes at which the reading and writing goals are measured (each goal holds at both).
constexpr int k_goalSizes[] = {10000, 100000};
/// The serializer's float modes as they appear in benchmark names; true is numeric mode.
struct FloatMode
{
    const char* name;
    bool numeric;
};
constexpr FloatMode k_floatModes[] = {{"numeric", true}, {"hex", false}};

/// "operation/mode/bodies", the name of one world JSON benchmark.
inline std::string CaseName(const char* operation, const char* mode, int bodies)
{
    return std::string(operation) + "/" + mode + "/" + std::to_string(bodies);
}

// Operations of the world JSON benchmarks, each beside the floor it is compared with.
constexpr const char* k_worldToString = "WorldToString";
constexpr const char* k_writerFloor = "StyledWriterFloor";
constexpr const char* k_stringToWorld = "StringToWorld";
/// StringToWorld's jsoncpp path (a tree of the whole text, then the world from the tree).
constexpr const char* k_treePath = "StringToWorldThroughTree";
constexpr const char* k_readerFloor = "ParseAndBuildFloor";
/// The world built straight from its prepared definitions with Box2D calls, names included:
/// what any reader must spend beyond parsing.
constexpr const char* k_buildFloor = "BuildFloor";
/// simdjson's DOM parse of the same text (copied into padded memory first): with BuildFloor, the
/// least a reader through simdjson can spend.
constexpr const char* k_simdjsonFloor = "SimdjsonParseFloor";
constexpr const char* k_worldToFile = "WorldToFile";
constexpr const char* k_fileToWorld = "FileToWorld";
constexpr const char* k_readPeakMemory = "FileToWorldPeakMemory";
constexpr const char* k_writePeakMemory = "WorldToFilePeakMemory";

// The particles test's benchmarks.
constexpr const char* k_particlesStep = "ParticlesTestStep";

// The scenes stepped at the origin and far from it, and where.
constexpr const char* k_farScenes[] = {"TwentySevenBullets", "NinetyEightBullets",
                                       "SpinningOffCentre"};
constexpr const char* k_atOrigin = "origin";
constexpr const char* k_nearLimit = "nearLimit";
constexpr const char* k_nearFormerLimit = "near1e5";
/// "FarFromOrigin/scene/placement"
inline std::string FarName(const char* scene, const char* placement)
{
    return std::string("FarFromOrigin/") + scene + "/" + placement;
}

// Counters the summary reads.
constexpr const char* k_peakMegabytes = "peak_MB";
/// Resident memory that stays after the operation with what it made (the world and its names).
constexpr const char* k_keptMegabytes = "kept_MB";
constexpr const char* k_textMegabytes = "text_MB";
constexpr const char* k_pageFaults = "faults"; ///< minor page faults of one iteration
constexpr const char* k_worldStepShare = "worldStep_s";

// The world link's benchmarks (LinkBench.cpp).
constexpr const char* k_linkStepAlone = "LinkStepAlone";
constexpr const char* k_linkStepAndSend = "LinkStepAndSend";
constexpr const char* k_linkFrames = "LinkFramesPerSecond";
constexpr const char* k_linkFramesPerSecond = "frames_per_second";

// The timeline's benchmarks (TimelineBench.cpp), each "NAME/scene" for each of its scenes (the
// 50,000 bodies asleep only for keeping frames).
constexpr const char* k_timelineScenes[] = {"particles", "awake-2000", "asleep-50000"};
constexpr const char* k_timelineFrame = "TimelineFrame";
constexpr const char* k_timelineShowPast = "TimelineShowPast";
constexpr const char* k_timelineBranch = "TimelineBranch";
inline std::string TimelineName(const char* benchmark, const char* scene)
{
    return std::string(benchmark) + "/" + scene;
}
/// Counters: keeping's share of the frame's time, bytes kept per frame, the live frame's time.
constexpr const char* k_keepingShare = "keeping_share";
constexpr const char* k_bytesPerFrame = "bytes_per_frame";
constexpr const char* k_liveFrameSeconds = "live_frame_s";
constexpr const char* k_secondsBack = "seconds_back";

// The plots' samples (PlotsBench.cpp): Keep's time per frame against the frame's, and the
// samples' bytes per frame kept.
constexpr const char* k_plotsFrameWorld = "PlotsKeep/awake2000";
constexpr const char* k_plotsParticles = "PlotsKeep/particles";
constexpr const char* k_plotsFrameSeconds = "frame_s";
constexpr const char* k_plotsBytesPerFrame = "bytes/frame";

} // namespace bench

#endif
