// Joining the scripts a window's documents get at creation: which ones become one, in what
// order, and what a lone script keeps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/ops/init_scripts.h"

namespace orvanta::toolkit::ops {
namespace {

using World = InitScript::World;

// Where each source starts in a joined script, or npos: the parts must appear in order.
std::vector<std::size_t> positions(const std::string& joined, const std::vector<std::string>& sources) {
    std::vector<std::size_t> out;
    std::size_t from = 0;
    for (const std::string& source : sources) {
        const std::size_t at = joined.find(source, from);
        out.push_back(at);
        if (at != std::string::npos) from = at + source.size();
    }
    return out;
}

TEST(JoinInitScripts, RunsOfTheSameWorldAndFramesBecomeOneInOrder) {
    // As a window gets them: the channel's two (every frame, two worlds), then the page
    // bridge and two link-click scripts (top-level documents, the page's world).
    const std::vector<InitScript> scripts = {
        {"channel();", false, World::Page}, {"shell_world();", false, World::Shell},
        {"bridge();", true, World::Page},   {"links_a();", true, World::Page},
        {"links_b();", true, World::Page},
    };
    const std::vector<InitScript> joined = join_init_scripts(scripts);
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_EQ(joined[0].source, "channel();");
    EXPECT_FALSE(joined[0].top_level_only);
    EXPECT_EQ(joined[0].world, World::Page);
    EXPECT_EQ(joined[1].source, "shell_world();");
    EXPECT_EQ(joined[1].world, World::Shell);
    EXPECT_TRUE(joined[2].top_level_only);
    EXPECT_EQ(joined[2].world, World::Page);
    for (std::size_t at : positions(joined[2].source, {"bridge();", "links_a();", "links_b();"})) {
        EXPECT_NE(at, std::string::npos) << joined[2].source;
    }
}

TEST(JoinInitScripts, OnlyNeighboursJoinAndNothingIsLost) {
    struct Case {
        const char* name;
        std::vector<InitScript> scripts;
        std::vector<std::size_t> run_lengths;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {{"a", true, World::Page}}, {1}},
        {"frames differ", {{"a", true, World::Page}, {"b", false, World::Page}}, {1, 1}},
        {"worlds differ", {{"a", true, World::Page}, {"b", true, World::Shell}}, {1, 1}},
        // The same kind apart keeps its place: joining across would change the order.
        {"apart", {{"a", true, World::Page}, {"b", true, World::Shell}, {"c", true, World::Page}}, {1, 1, 1}},
        {"two runs", {{"a", false, World::Shell}, {"b", false, World::Shell}, {"c", true, World::Page},
                      {"d", true, World::Page}}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<InitScript> joined = join_init_scripts(c.scripts);
        ASSERT_EQ(joined.size(), c.run_lengths.size());
        std::size_t next = 0;
        for (std::size_t j = 0; j < joined.size(); ++j) {
            std::vector<std::string> sources;
            for (std::size_t k = 0; k < c.run_lengths[j]; ++k, ++next) {
                EXPECT_EQ(joined[j].world, c.scripts[next].world);
                EXPECT_EQ(joined[j].top_level_only, c.scripts[next].top_level_only);
                sources.push_back(c.scripts[next].source);
            }
            if (sources.size() == 1) {
                EXPECT_EQ(joined[j].source, sources[0]);
            } else {
                for (std::size_t at : positions(joined[j].source, sources)) EXPECT_NE(at, std::string::npos);
            }
        }
        EXPECT_EQ(next, c.scripts.size());
    }
}

}  // namespace
}  // namespace orvanta::toolkit::ops
