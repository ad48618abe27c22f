// The numeric mode's number text against printf's "%.17g", which jsoncpp's writers use.

#include "WorldJsonText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Compares the text from worldjson::PrintG17 with the text from snprintf, as whole strings, so the
// sign of zero and the form of the exponent count too. One test runs through a list of chosen
// values, the other strides through the 32-bit patterns, which FromBits turns into floats.
std::string Printed(float value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", double(value));
    return text;
}

std::string Fast(float value)
{
    char text[40];
    return std::string(text, worldjson::PrintG17(value, text));
}

float FromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(RealText, EdgesOfEachNotationAndRounding)
{
    // "%.17g" uses an exponent below 1e-4 and from 1e17 up, and rounding to float moves values
    // across those borders: 1e-4f prints as 9.9999997473787516e-05, while 1e17f is
    // 99999998430674944 and stays without one.
    const float cases[] = {
        0.0f,
        -0.0f,
        1.0f,
        -1.0f,
        0.1f,
        0.2f,
        0.5f,
        1.5f,
        3.0f,
        10.0f,
        100.0f,
        1e16f,
        1e17f,
        9.99999e16f,
        1.2345678e17f,
        1e-4f,
        1.0001e-4f,
        9.99999e-5f,
        1e-5f,
        1e-11f,
        1e-12f,
        2048.0f,
        0.40000000596046448f,
        FLT_MAX,
        -FLT_MAX,
        FLT_MIN,
        FLT_TRUE_MIN,
        -FLT_TRUE_MIN,
        16777216.0f,
        16777215.0f,
        123456792.0f,
        4294967296.0f,
        INFINITY,
        -INFINITY,
        std::nextafter(1e17f, 0.0f),
        std::nextafter(1e16f, 0.0f),
        std::nextafter(1e-4f, 0.0f),
    };
    for (const float value : cases)
    {
        EXPECT_EQ(Fast(value), Printed(value)) << "bits of " << Printed(value);
    }
}

TEST(RealText, SpreadOverEveryExponentAndMantissa)
{
    // About a million bit patterns, every exponent, both signs; NaNs have no number text.
    int mismatches = 0;
    // The counter has 64 bits because a 32-bit one would wrap before reaching 2^32 and the loop
    // would not end. A stride of 4093 visits about 2049 of the 2^23 mantissas of each exponent and
    // sign.
    for (uint64_t bits = 0; bits < (uint64_t(1) << 32) && mismatches < 5; bits += 4093)
    {
        const float value = FromBits(uint32_t(bits));
        if (std::isnan(value))
        {
            continue;
        }
        const std::string fast = Fast(value);
        const std::string printed = Printed(value);
        if (fast != printed)
        {
            ++mismatches;
            ADD_FAILURE() << "bits " << std::hex << bits << ": " << fast << " for " << printed;
        }
    }
}

} // namespace
