// A small scene to drag and bomb: a ground slab, a tall box standing at the start-up view
// centre (0, 20), and two short stacks of boxes beside it.

#ifndef BOXES_TEST_H
#define BOXES_TEST_H

#include "Test.h"

class BoxesTest : public Test
{
public:
    BoxesTest()
    {
        b2BodyDef groundDef;
        groundDef.position.Set(0.0f, k_groundTop - 1.0f);
        b2Body* ground = m_world->CreateBody(&groundDef);
        b2PolygonShape slab;
        slab.SetAsBox(40.0f, 1.0f);
        ground->CreateFixture(&slab, 0.0f);

        for (const Box& box : k_boxes)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(box.x, k_groundTop + box.halfHeight + box.bottom);
            b2Body* body = m_world->CreateBody(&def);
            b2PolygonShape shape;
            shape.SetAsBox(box.halfWidth, box.halfHeight);
            body->CreateFixture(&shape, 1.0f);
        }
    }

    static Test* Create() { return new BoxesTest; }

private:
    /// Top face of the ground, metres.
    static constexpr float k_groundTop = 15.0f;

    struct Box
    {
        float x;          ///< centre, metres
        float bottom;     ///< height of the lower face above the ground, metres
        float halfWidth;  ///< metres
        float halfHeight; ///< metres
    };

    static constexpr Box k_boxes[] = {
        {0.0f, 0.0f, 0.5f, 2.75f}, {-4.0f, 0.0f, 0.5f, 0.5f}, {-4.0f, 1.0f, 0.5f, 0.5f},
        {4.0f, 0.0f, 0.5f, 0.5f},  {4.0f, 1.0f, 0.5f, 0.5f},  {4.0f, 2.0f, 0.5f, 0.5f},
    };
};

#endif
