// A parsed file's nodes held on several threads: each thread reads and lets
// go of its own subtree while another drops the document, and the subtree
// is taken apart only once its last holder let go (the race build checks
// that no teardown touches a subtree another thread still reads). Trees of
// any depth are taken apart without running out of stack.

#include <cstddef>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <sys/single_threaded.h>

#include "kzml/kzmlchunks.h"
#include "kzml/kzmltesting.h"

using kzmltest::parseText;

namespace {

// `blocks` top-level blocks, each with a few levels of children.
std::string blocksText(int blocks)
{
    std::string text;
    for (int b = 0; b < blocks; ++b) {
        text += fmt::format("Block{}\n", b);
        for (int i = 0; i < 40; ++i)
            text += fmt::format("  Panel\n    id: panel-{}-{}\n    Child\n      text: a text too long to fit inside\n", b, i);
    }
    return text;
}

// Makes and reads every node below `node`: the length of its texts.
size_t readSubtree(const KZMLNodePtr& node)
{
    size_t length = node->tag().size() + node->value().size();
    for (const KZMLNodePtr& child : node->children())
        length += readSubtree(child);
    return length;
}

} // namespace

TEST(KZMLTeardownTest, SubtreesReadOnOtherThreadsWhileTheDocumentGoes)
{
    constexpr int Blocks = 6;
    const std::string text = blocksText(Blocks);
    std::vector<size_t> expected;
    {
        const KZMLDocumentPtr doc = parseText(text);
        for (const KZMLNodePtr& block : doc->children())
            expected.push_back(readSubtree(block));
    }
    ASSERT_EQ(expected.size(), size_t(Blocks));

    for (int round = 0; round < 20; ++round) {
        KZMLDocumentPtr doc = parseText(text);
        std::vector<KZMLNodePtr> blocks = doc->children();
        // Half the blocks have their children made before they are handed over.
        for (size_t b = 0; b < blocks.size(); b += 2)
            readSubtree(blocks[b]);
        std::vector<size_t> read(blocks.size());
        std::vector<std::thread> threads;
        for (size_t b = 0; b < blocks.size(); ++b)
            threads.emplace_back([&read, b, block = std::move(blocks[b])]() mutable {
                read[b] = readSubtree(block);
                read[b] += readSubtree(block->clone());
                block.reset();
            });
        doc.reset();
        for (std::thread& thread : threads)
            thread.join();
        for (size_t b = 0; b < read.size(); ++b)
            EXPECT_EQ(read[b], 2 * expected[b]) << "round " << round << ", block " << b;
    }
}

TEST(KZMLTeardownTest, ChainsFarDeeperThanTheStackGoWithoutRecursion)
{
    // Built in code, as a parse of this depth would need gigabytes of
    // indentation; the destructor is the same.
    constexpr int Depth = 200000;
    KZMLNodePtr root = KZMLNode::create("n");
    KZMLNode* at = root.get();
    for (int i = 0; i < Depth; ++i) {
        const KZMLNodePtr child = KZMLNode::create("n");
        at->addChild(child);
        at = child.get();
    }
    root.reset();
    SUCCEED();
}

// In a process of one thread the arena's counts take plain steps; a file
// whose nodes were made then and are let go of on several threads after
// others started must still be freed once, when its last node goes.
TEST(KZMLTeardownTest, NodesMadeBeforeTheFirstThreadAreLetGoOfOnSeveralAfterIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Run in a new process, which has one thread until this starts others.
    EXPECT_EXIT(
        {
            if (!__libc_single_threaded)
                std::exit(2);
            const size_t keptBefore = kzml::keptChunkBytes();
            KZMLDocumentPtr doc = parseText(blocksText(8));
            std::vector<KZMLNodePtr> blocks = doc->children();
            for (const KZMLNodePtr& block : blocks)
                readSubtree(block);
            std::vector<std::thread> threads;
            for (KZMLNodePtr& block : blocks)
                threads.emplace_back([block = std::move(block)]() mutable {
                    readSubtree(block->clone());
                    block.reset();
                });
            doc.reset();
            for (std::thread& thread : threads)
                thread.join();
            // The file's chunks came back to the cache, which had none of
            // this new process's: its arena was freed.
            std::exit(kzml::keptChunkBytes() > keptBefore ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
