// The README and the pages of docs/ lead where they say: every link to a
// file of the tree names one that exists, and every link to a heading (on
// the same page or another) finds that heading. The README reaches each
// page of docs/ by one link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The anchor a heading gets: lower case, spaces as dashes, punctuation
// but dashes and underscores left out.
std::string anchorOf(const std::string& heading) {
    std::string anchor;
    for (const char c : heading) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) anchor += static_cast<char>(std::tolower(u));
        else if (c == ' ' || c == '-') anchor += '-';
        else if (c == '_') anchor += '_';
    }
    return anchor;
}

std::set<std::string> anchorsOf(const std::string& markdown) {
    std::set<std::string> anchors;
    const std::regex heading("(^|\n)#+ ([^\n]+)");
    for (auto it = std::sregex_iterator(markdown.begin(), markdown.end(), heading); it != std::sregex_iterator(); ++it)
        anchors.insert(anchorOf((*it)[2]));
    return anchors;
}

// The targets of the page's links, "(target)" after "]", leaving out those
// to other sites.
std::vector<std::string> linksOf(const std::string& markdown) {
    std::vector<std::string> links;
    const std::regex link("\\]\\(([^)\\s]+)\\)");
    for (auto it = std::sregex_iterator(markdown.begin(), markdown.end(), link); it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[1];
        if (target.find("://") == std::string::npos) links.push_back(target);
    }
    return links;
}

std::vector<fs::path> pages() {
    std::vector<fs::path> all{kSourceDir / "README.md"};
    for (const auto& entry : fs::directory_iterator(kSourceDir / "docs"))
        if (entry.path().extension() == ".md") all.push_back(entry.path());
    std::sort(all.begin(), all.end());
    return all;
}

TEST(DocLinks, EveryLinkFindsItsFileAndHeading) {
    for (const fs::path& page : pages()) {
        const std::string text = readFile(page);
        for (const std::string& link : linksOf(text)) {
            SCOPED_TRACE(page.filename().string() + ": " + link);
            const std::string file = link.substr(0, link.find('#'));
            const std::string anchor = link.find('#') == std::string::npos ? "" : link.substr(link.find('#') + 1);
            const fs::path target = file.empty() ? page : page.parent_path() / file;
            ASSERT_TRUE(fs::exists(target)) << "no such file";
            if (!anchor.empty()) {
                EXPECT_TRUE(anchorsOf(readFile(target)).count(anchor)) << "no such heading";
            }
        }
    }
}

TEST(DocLinks, TheReadmeLinksEveryPageOfDocs) {
    const std::vector<std::string> links = linksOf(readFile(kSourceDir / "README.md"));
    std::set<std::string> linked;
    for (const std::string& link : links) linked.insert(link.substr(0, link.find('#')));
    for (const fs::path& page : pages()) {
        if (page.parent_path().filename() == "docs") {
            EXPECT_TRUE(linked.count("docs/" + page.filename().string())) << page.filename();
        }
    }
}

}  // namespace
