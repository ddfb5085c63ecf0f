// The node arenas' chunks: reused from one parse to the next, never while a
// node of the file that took them lives, and never kept beyond the bound.

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "kzml/kzmlchunks.h"
#include "kzml/kzmltesting.h"

using kzmltest::parseText;

namespace {

// `panels` blocks of a few lines each, every value naming its block.
std::string panelsText(int panels, const std::string& name)
{
    std::string text;
    for (int i = 0; i < panels; ++i)
        text += fmt::format("Panel\n  id: {0}{1}\n  note: |\n    {0} {1}\n  tags: [{0}, {1}]\n", name, i);
    return text;
}

// Makes every node of the tree; returns how many there are.
size_t readEveryNode(const KZMLNodePtr& node)
{
    size_t count = 1;
    for (const KZMLNodePtr& child : node->rawChildren())
        count += readEveryNode(child);
    return count;
}

} // namespace

TEST(KZMLChunksTest, DroppedFilesLendTheirChunksToTheNextParseWithinTheBound)
{
    const std::string text = panelsText(6000, "p");
    readEveryNode(parseText(text));
    const size_t kept = kzml::keptChunkBytes();
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept, kzml::KeptBytes);

    for (int round = 0; round < 3; ++round) {
        const KZMLDocumentPtr doc = parseText(text);
        EXPECT_EQ(readEveryNode(doc), 1u + 6000u * 6u);
        EXPECT_LT(kzml::keptChunkBytes(), kept) << "round " << round;
    }
    EXPECT_LE(kzml::keptChunkBytes(), kzml::KeptBytes);
}

TEST(KZMLChunksTest, ANodeKeptAfterItsDocumentKeepsItsChunksFromLaterParses)
{
    KZMLNodePtr kept;
    {
        const KZMLDocumentPtr doc = parseText(panelsText(2000, "old"));
        readEveryNode(doc);
        kept = doc->atIndex(1999);
    }
    // Other files take every chunk the cache holds and more.
    for (int round = 0; round < 2; ++round)
        readEveryNode(parseText(panelsText(4000, "new")));

    EXPECT_EQ(kept->valueAt<std::string>("id"), "old1999");
    EXPECT_EQ(kept->valueAt<std::string>("note"), "old 1999\n");
    EXPECT_EQ(kept->at("tags")->atIndex(1)->value(), "1999");
    EXPECT_EQ(kept->source(), "/test.kzml:9996");
}

TEST(KZMLChunksTest, FilesParsedAndDroppedOnSeveralThreadsStayIntact)
{
    std::vector<std::string> failures(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&failures, t] {
            const std::string name = fmt::format("t{}", t);
            for (int round = 0; round < 20; ++round) {
                const KZMLDocumentPtr doc = parseText(panelsText(300, name));
                readEveryNode(doc);
                if (doc->atIndex(299)->valueAt<std::string>("id") != name + "299")
                    failures[t] = fmt::format("round {}: {}", round, doc->atIndex(299)->valueAt<std::string>("id"));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    EXPECT_LE(kzml::keptChunkBytes(), kzml::KeptBytes);
}
