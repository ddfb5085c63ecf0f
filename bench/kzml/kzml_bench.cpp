// Parsing a large UI-style document, against the floor of reading the same
// file and finding its lines in the same rounds.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "common/files.h"
#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "kzml/kzml.h"
#include "resources/resourcemanager.h"

namespace {

constexpr int DocumentLines = 10000;

std::string makeKzuiDocument()
{
    std::string text = "// generated\nMainWindow\n  id: root\n  size: 800 600\n  &pad: 4\n  &accent: #3c78d8\n";
    int lines = 6;
    for (int i = 0; lines < DocumentLines; ++i) {
        text += fmt::format(
            "  Panel\n"
            "    id: panel{0}\n"
            "    anchors.top: prev.bottom\n"
            "    anchors.left: parent.left\n"
            "    margin-top: $pad\n"
            "    size: 200 {0}\n"
            "    color: $accent\n"
            "    Label\n"
            "      id: label{0}\n"
            "      text: \"Item number {0}\"\n"
            "      font: verdana-11px-rounded\n"
            "      text-auto-resize: true\n"
            "    Button\n"
            "      id: button{0}\n"
            "      !text: tr('OK')\n"
            "      tags: [ok, default, small]\n"
            "      @onClick: |\n"
            "        modules.game_options.select({0})\n"
            "        self:getParent():destroy()\n"
            "\n",
            i);
        lines += 20;
    }
    return text;
}

// One generated file in a private write directory for the whole run.
class Fixture
{
public:
    static Fixture& get()
    {
        static Fixture fixture;
        return fixture;
    }
    const std::string& fileName() const { return m_fileName; }
    size_t size() const { return m_size; }

private:
    Fixture()
    {
        const std::string text = makeKzuiDocument();
        m_size = text.size();
        writeFile(m_dir.path() / "bench.kzui", text);
        g_resources.init("kzml_bench");
        g_resources.setWriteDir(m_dir.path().string());
    }
    ~Fixture() { g_resources.terminate(); }

    TempDir m_dir{"kvn-kzml-bench"};
    std::string m_fileName = "/bench.kzui";
    size_t m_size = 0;
};

// The reference of the parses: read the file and find its lines.
class ReadAndSplitLines
{
public:
    void operator()()
    {
        const std::string contents = g_resources.readFileContents(Fixture::get().fileName());
        m_lines.clear();
        const char* at = contents.data();
        const char* end = at + contents.size();
        while (at < end) {
            const auto* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            const char* stop = feed ? feed : end;
            m_lines.emplace_back(at, static_cast<size_t>(stop - at));
            at = stop + 1;
        }
        benchmark::DoNotOptimize(m_lines.data());
    }

private:
    std::vector<std::string_view> m_lines;
};

// Parse and drop, paired with the reference in the same rounds
// ("x_readsplit" is the median ratio).
void BM_ParseKzuiFile(benchmark::State& state)
{
    Fixture& fixture = Fixture::get();
    size_t nodes = 0;
    pairedrounds::run(state, ReadAndSplitLines(), [&] {
        const KZMLDocumentPtr doc = KZMLDocument::parse(fixture.fileName());
        nodes = doc->at("MainWindow")->size();
        benchmark::DoNotOptimize(doc.get());
    }, "x_readsplit");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.size()));
    state.counters["panels"] = static_cast<double>(nodes);
}
BENCHMARK(BM_ParseKzuiFile)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A parse whose every node is then reached, as a style import does: the
// parse above leaves most nodes unmade until they are read.
void BM_ParseAndReadEveryNode(benchmark::State& state)
{
    Fixture& fixture = Fixture::get();
    size_t nodes = 0;
    std::vector<KZMLNodePtr> pending;
    pairedrounds::run(state, ReadAndSplitLines(), [&] {
        const KZMLDocumentPtr doc = KZMLDocument::parse(fixture.fileName());
        nodes = 0;
        pending.assign(1, doc);
        while (!pending.empty()) {
            const KZMLNodePtr node = std::move(pending.back());
            pending.pop_back();
            benchmark::DoNotOptimize(node->value().size());
            ++nodes;
            for (const KZMLNodePtr& child : node->rawChildren())
                pending.push_back(child);
        }
        benchmark::DoNotOptimize(doc.get());
    }, "x_readsplit");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.size()));
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_ParseAndReadEveryNode)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The share of the parse above that is tearing the tree down.
void BM_DropKzuiDocument(benchmark::State& state)
{
    Fixture& fixture = Fixture::get();
    for (auto _ : state) {
        state.PauseTiming();
        KZMLDocumentPtr doc = KZMLDocument::parse(fixture.fileName());
        state.ResumeTiming();
        doc.reset();
    }
}
// A fixed count: the untimed parse of each round takes a hundred times the
// drop, so rounds chosen to fill the minimum time would run for minutes.
BENCHMARK(BM_DropKzuiDocument)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_EmitKzuiDocument(benchmark::State& state)
{
    Fixture& fixture = Fixture::get();
    const KZMLDocumentPtr doc = KZMLDocument::parse(fixture.fileName());
    for (auto _ : state)
        benchmark::DoNotOptimize(doc->emit());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.size()));
}
BENCHMARK(BM_EmitKzuiDocument)->Unit(benchmark::kMicrosecond);

} // namespace
