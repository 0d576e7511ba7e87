// The map of the code names only what exists: every path it cites is in the
// tree, and every class, function or file stem it names in code spans is
// found in the program's sources, scripts or build files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = VELTRANE_SOURCE_DIR;

// The folders a cited path may start with: the tree's own top level.
bool startsAtTopLevel(const std::string& span) {
    const std::string first = span.substr(0, span.find('/'));
    return !first.empty() && fs::is_directory(kSourceDir / first) && first != "build";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every code span of a Markdown text, in order.
std::vector<std::string> codeSpans(const std::string& markdown) {
    std::vector<std::string> spans;
    const std::regex span("`([^`\n]+)`");
    for (auto it = std::sregex_iterator(markdown.begin(), markdown.end(), span); it != std::sregex_iterator(); ++it)
        spans.push_back((*it)[1]);
    return spans;
}

// A cited path exists; "scene/slotpool.*" and "resources/*.cpp" stand for
// the files they match, and one of them must exist.
bool pathExists(const std::string& cited) {
    const std::size_t star = cited.find('*');
    if (star == std::string::npos) return fs::exists(kSourceDir / cited);
    const fs::path folder = kSourceDir / fs::path(cited).parent_path();
    const std::string name = fs::path(cited).filename().string();
    const std::string before = name.substr(0, name.find('*'));
    const std::string after = name.substr(name.find('*') + 1);
    if (!fs::is_directory(folder)) return false;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string candidate = entry.path().filename().string();
        if (candidate.size() >= before.size() + after.size() && candidate.starts_with(before) &&
            candidate.ends_with(after))
            return true;
    }
    return false;
}

// The words of the program's sources, scripts and build files, and the stems
// of their names; prose (Markdown) is left out, so the map cannot vouch for
// itself.
struct Corpus {
    std::set<std::string> words;
    std::set<std::string> stems;
};

Corpus readCorpus() {
    Corpus corpus;
    const std::set<std::string> kinds = {".cpp", ".h", ".cmake", ".txt", ".py", ".sh", ".in", ".xml", ".desktop"};
    const std::regex word("[A-Za-z_][A-Za-z0-9_]*");
    for (auto it = fs::recursive_directory_iterator(kSourceDir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name == "build" || name.starts_with("."))) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        const std::string ext = it->path().extension().string();
        // This test's own cases name things the tree must not have.
        if (!kinds.contains(ext) || name == "architecturemap_test.cpp") continue;
        corpus.stems.insert(it->path().stem().string());
        const std::string text = readFile(it->path());
        for (auto w = std::sregex_iterator(text.begin(), text.end(), word); w != std::sregex_iterator(); ++w)
            corpus.words.insert(w->str());
    }
    return corpus;
}

// A span that names code: an identifier, or several joined by "::", with a
// call's "()" at the end at most. Anything else (commands, options, settings
// keys, file contents) is not checked by name.
bool namesCode(const std::string& span) {
    static const std::regex name("[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_~][A-Za-z0-9_]*)*(\\(\\))?");
    return std::regex_match(span, name);
}

std::vector<std::string> partsOf(std::string span) {
    if (span.ends_with("()")) span.resize(span.size() - 2);
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = span.find("::", from)) != std::string::npos; from = at + 2)
        parts.push_back(span.substr(from, at - from));
    parts.push_back(span.substr(from));
    return parts;
}

// What of a map the tree does not have, one line each.
std::vector<std::string> missingFrom(const std::string& map, const Corpus& corpus) {
    std::vector<std::string> missing;
    for (const std::string& span : codeSpans(map)) {
        if (span.find('/') != std::string::npos && startsAtTopLevel(span)) {
            if (!pathExists(span)) missing.push_back("path " + span);
        } else if (namesCode(span)) {
            for (const std::string& part : partsOf(span))
                if (!corpus.words.contains(part) && !corpus.stems.contains(part))
                    missing.push_back("name " + span + " (" + part + ")");
        }
    }
    return missing;
}

class ArchitectureMap : public ::testing::Test {
protected:
    static void SetUpTestSuite() { corpus_ = new Corpus(readCorpus()); }
    static void TearDownTestSuite() { delete corpus_; }
    static Corpus* corpus_;
};

Corpus* ArchitectureMap::corpus_ = nullptr;

TEST_F(ArchitectureMap, EveryPathAndNameItCitesExists) {
    const std::string map = readFile(kSourceDir / "docs" / "architecture.md");
    ASSERT_FALSE(map.empty());
    ASSERT_GT(codeSpans(map).size(), 50u) << "the map is read";
    std::string report;
    for (const std::string& line : missingFrom(map, *corpus_)) report += line + "\n";
    EXPECT_EQ(report, "");
}

// The check itself: names and paths the tree lacks are found, those it has
// pass, and what is not a name or a path is left alone.
TEST_F(ArchitectureMap, FindsWhatTheTreeLacks) {
    const struct {
        const char* span;
        bool missing;
    } cases[] = {
        {"`scene/veltranedoc.cpp`", false},     {"`scene/veltranedoc.cc`", true},
        {"`scene/slotpool.*`", false},          {"`scene/nosuchpool.*`", true},
        {"`resources/*.cpp`", false},           {"`resources/*.java`", true},
        {"`CVeltraneDoc::ProjectSpheres`", false}, {"`CVeltraneDoc::ProjectSpheresTwice`", true},
        {"`fw::MdiFrame::commandRoute`", false}, {"`Generation()`", false},
        {"`spheremesh`", false},                {"`nosuchroom`", true},
        {"`Render/Threads`", false},            {"`-ffp-contract=off`", false},
        {"`ctest -L gui`", false},
    };
    for (const auto& c : cases) EXPECT_EQ(missingFrom(c.span, *corpus_).empty(), !c.missing) << c.span;
}

}  // namespace
