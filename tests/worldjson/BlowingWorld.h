// A world of ordinary numbers whose physics blows up through its joints, for the tests of what
// the product does then.

#ifndef BLOWING_WORLD_H
#define BLOWING_WORLD_H

/// A gear couples a revolute joint of a body without rotational inertia (body 1) with a
/// prismatic joint held at translation 0 (bodies 3 and 2, body 2 named "crate"): the joints
/// fight and the world blows up within a few dozen steps at 60 Hz.
constexpr const char* k_blowingWorld = R"({"autoClearForces": true, "allowSleep": true,
    "gravity": {"x": 0, "y": -10},
    "body": [{"type": 0}, {"type": 2}, {"type": 2, "name": "crate"},
             {"type": 2, "awake": true, "massData-I": 0.16666669}],
    "joint": [{"type": "revolute", "bodyA": 0, "bodyB": 1},
              {"type": "prismatic", "bodyA": 3, "bodyB": 2, "enableLimit": true,
               "anchorA": {"x": 8, "y": 2}, "localAxisA": {"x": 1, "y": 0}},
              {"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 0, "joint2": 1,
               "ratio": 2.5}]})";

#endif
