/*
 * Checks that type names come out readable, whether they start as typeid names or as plain text.
 * demangleName returns a pointer into a per-thread buffer, so its result has to be used or copied
 * with that in mind.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "stdext/demangle.h"

class UIWidget
{
public:
    virtual ~UIWidget() = default;
};

namespace outer {
struct Inner
{
};
} // namespace outer

TEST(Demangle, ReadableNames)
{
    EXPECT_EQ(stdext::demangleClass<UIWidget>(), "UIWidget");
    EXPECT_EQ(stdext::demangleType<UIWidget>(), "UIWidget");
    EXPECT_EQ(stdext::demangleClass<outer::Inner>(), "outer::Inner");
    EXPECT_EQ(stdext::demangleType<int>(), "int");

    // typeid ignores the outer const, so it does not show up in the name.
    const UIWidget widget;
    EXPECT_STREQ(stdext::demangleName(typeid(widget).name()), "UIWidget");
}

TEST(Demangle, ReadableTextStaysAsItIs)
{
    EXPECT_STREQ(stdext::demangleName("UIWidget"), "UIWidget");
    EXPECT_EQ(stdext::demangleClassName("class UIWidget"), "UIWidget");
    EXPECT_EQ(stdext::demangleClassName("struct outer::Inner"), "outer::Inner");

    // Long names are cut, not refused: 1023 characters remain, plus the terminator.
    const std::string longName(3000, 'x');
    EXPECT_EQ(std::string(stdext::demangleName(longName.c_str())), std::string(1023, 'x'));
}

TEST(Demangle, BuffersArePerThread)
{
    // The pointer is held, not copied, while another thread demangles a different name; sharing
    // one buffer would overwrite it. join() makes otherResult ready to read.
    const char* mainResult = stdext::demangleName(typeid(UIWidget).name());
    std::string otherResult;
    std::thread([&] { otherResult = stdext::demangleName(typeid(outer::Inner).name()); }).join();
    EXPECT_STREQ(mainResult, "UIWidget");
    EXPECT_EQ(otherResult, "outer::Inner");
}
