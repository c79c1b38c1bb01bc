// The table of host resources pages create: numbers never reused, each resource reachable
// only from the document that made it (its owner), all of a document's released with it, and
// the bounds on what one document may hold.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/ops/resources.h"

namespace orvanta::toolkit::ops {
namespace {

// Records its own destruction, in order, in a shared log.
class Probe final : public Resource {
public:
    // The default weight of 0 lets tests of the count bound run without touching the byte bound.
    Probe(std::vector<std::string>& log, std::string name, ResourceKind kind = ResourceKind::Image,
          std::size_t weight = 0)
        : log_(log), name_(std::move(name)), kind_(kind), weight_(weight) {}
    ~Probe() override { log_.push_back(name_); }
    ResourceKind kind() const override { return kind_; }
    std::size_t weight() const override { return weight_; }

private:
    // Held by reference and written by the destructor, so the log must outlive the table. The
    // tests declare it first for that reason.
    std::vector<std::string>& log_;
    std::string name_;
    ResourceKind kind_;
    std::size_t weight_;
};

TEST(ResourceTable, OwnershipKindAndUnknownNumbers) {
    std::vector<std::string> log;
    ResourceTable table;
    // The first argument is the owning document and the second its window. Ownership of the
    // resource moves into the table, and the number returned is the only handle left to it.
    const auto image = table.add("main", "w", std::make_unique<Probe>(log, "image")).value();
    const auto menu = table.add("main", "w", std::make_unique<Probe>(log, "menu", ResourceKind::Menu)).value();
    const auto other = table.add("second", "w", std::make_unique<Probe>(log, "other")).value();
    EXPECT_NE(image, menu);

    EXPECT_NE(table.find("main", image), nullptr);
    EXPECT_NE(table.find("main", image, ResourceKind::Image), nullptr);
    // A number used as the wrong kind finds nothing, so a caller cannot treat an image as a menu.
    EXPECT_EQ(table.find("main", image, ResourceKind::Menu), nullptr) << "of another kind";
    EXPECT_EQ(table.find("main", other), nullptr) << "another window's";
    EXPECT_EQ(table.find("second", image), nullptr);
    // Zero and a number never handed out give the same null as another document's resource.
    EXPECT_EQ(table.find("main", 0), nullptr);
    EXPECT_EQ(table.find("main", 999999), nullptr);

    EXPECT_FALSE(table.close("main", other)) << "a window cannot close another's";
    // The refused close must leave the resource alive, which the empty log shows.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(table.close("main", image));
    EXPECT_EQ(log, std::vector<std::string>{"image"});
    EXPECT_FALSE(table.close("main", image)) << "already gone";
    EXPECT_EQ(table.find("main", image), nullptr);
    EXPECT_EQ(table.owner(other), "second");
    EXPECT_EQ(table.owner(image), std::nullopt);
}

TEST(ResourceTable, DocumentReleaseTakesOnlyThatWindowsNewestFirst) {
    std::vector<std::string> log;
    ResourceTable table;
    const auto first = table.add("main", "w", std::make_unique<Probe>(log, "first")).value();
    const auto kept = table.add("second", "w", std::make_unique<Probe>(log, "kept")).value();
    (void)table.add("main", "w", std::make_unique<Probe>(log, "last")).value();

    table.release_document("main");
    // Newest first: "last" was added after "first" and goes before it, while "kept" belongs to
    // another document and is not logged.
    EXPECT_EQ(log, (std::vector<std::string>{"last", "first"}));
    EXPECT_TRUE(table.ids("main").empty());
    EXPECT_EQ(table.ids("second"), std::vector<std::uint64_t>{kept});
    EXPECT_EQ(table.find("main", first), nullptr);

    // The next document of the window starts afresh, with numbers never given before.
    const auto next = table.add("main", "w", std::make_unique<Probe>(log, "next")).value();
    // Numbers keep rising after a release, so an old number held by a page cannot reach a newer
    // resource.
    EXPECT_GT(next, kept);
    EXPECT_EQ(table.find("main", first), nullptr);
}

TEST(ResourceTable, BoundsPerDocument) {
    std::vector<std::string> log;
    // At most 3 resources and 100 bytes for each document.
    ResourceTable table(ResourceLimits{3, 100});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(table.add("main", "w", std::make_unique<Probe>(log, "n")));
    // The table takes the pointer even when it refuses, so the caller has nothing left to retry
    // with or free.
    auto refused = table.add("main", "w", std::make_unique<Probe>(log, "fourth"));
    EXPECT_FALSE(refused);
    EXPECT_EQ(log.back(), "fourth") << "a refused resource is destroyed, not kept";
    EXPECT_TRUE(table.add("second", "w", std::make_unique<Probe>(log, "other window"))) << "the bound is per document";

    // Releasing gives back the room for both count and bytes, so the weights below start from
    // zero.
    table.release_document("main");
    ASSERT_TRUE(table.add("main", "w", std::make_unique<Probe>(log, "a", ResourceKind::Image, 60)));
    // 60 + 41 is 101 and refused, while 60 + 40 on the next line meets the bound of 100 exactly
    // and is allowed. The refused 41 bytes must not stay counted, or that line would fail.
    EXPECT_FALSE(table.add("main", "w", std::make_unique<Probe>(log, "b", ResourceKind::Image, 41)));
    EXPECT_TRUE(table.add("main", "w", std::make_unique<Probe>(log, "c", ResourceKind::Image, 40)));
    EXPECT_FALSE(table.add("second", "w", std::make_unique<Probe>(log, "huge", ResourceKind::Image, 101)));

    // A resource that grows (an item given an icon) asks first; the bound counts what is held.
    EXPECT_TRUE(table.can_grow("main", "w", 0));
    EXPECT_FALSE(table.can_grow("main", "w", 1)) << "60 + 40 held of 100";
    EXPECT_TRUE(table.can_grow("third", "w", 100));
    EXPECT_FALSE(table.can_grow("third", "w", 101));
    // The largest size_t: added to the 100 bytes window "w" already holds, it would wrap round to
    // 99 and seem to fit.
    EXPECT_FALSE(table.can_grow("third", "w", static_cast<std::size_t>(-1))) << "no overflow";
}

TEST(ResourceTable, BoundsPerWindowAndForTheShell) {
    // Documents each within their own bounds still meet their window's and the shell's.
    std::vector<std::string> log;
    // The per-document bounds keep their defaults, so the refusals below come from the window's or
    // the shell's totals.
    ResourceLimits limits;
    limits.count_per_window = 3;
    limits.bytes_per_window = 100;
    limits.count_per_process = 5;
    limits.bytes_per_process = 150;
    ResourceTable table(limits);
    ASSERT_TRUE(table.add("d1", "w1", std::make_unique<Probe>(log, "a")));
    ASSERT_TRUE(table.add("d2", "w1", std::make_unique<Probe>(log, "b")));
    ASSERT_TRUE(table.add("d3", "w1", std::make_unique<Probe>(log, "c")));
    // Document "d4" holds nothing itself, but "w1" already has its 3.
    EXPECT_FALSE(table.add("d4", "w1", std::make_unique<Probe>(log, "d"))) << "the window's count";
    ASSERT_TRUE(table.add("d5", "w2", std::make_unique<Probe>(log, "e", ResourceKind::Image, 90)));
    // 90 + 11 is 101, over the window's 100 though still under the shell's 150.
    EXPECT_FALSE(table.add("d6", "w2", std::make_unique<Probe>(log, "f", ResourceKind::Image, 11)))
        << "the window's bytes";
    EXPECT_FALSE(table.can_grow("d6", "w2", 11));
    // "w3" is empty, so only the shell's total matters: 90 + 60 reaches 150 exactly, and one byte
    // more is refused.
    EXPECT_TRUE(table.can_grow("d6", "w3", 60));
    EXPECT_FALSE(table.can_grow("d6", "w3", 61)) << "the shell's bytes";
    ASSERT_TRUE(table.add("d7", "w3", std::make_unique<Probe>(log, "g")));
    // "g" was the fifth resource of the shell, so even a new document in a new window is refused.
    EXPECT_FALSE(table.add("d8", "w4", std::make_unique<Probe>(log, "h"))) << "the shell's count";
    // Takes the shell from 5 resources to 4, which makes room for exactly one more in any window
    // with space.
    table.release_document("d1");
    EXPECT_TRUE(table.add("d8", "w4", std::make_unique<Probe>(log, "i"))) << "room again once a document went";
}

// A resource whose destruction closes another one of the table (a menu taking its items
// along, say) must not disturb a document's release.
class Chained final : public Resource {
public:
    Chained(ResourceTable& table, std::uint64_t other, int& destroyed)
        : table_(table), other_(other), destroyed_(destroyed) {}
    // Calls back into the table while the table is still removing this object, so close and
    // release_document must be ready for their contents to change during a destructor. The other
    // resource must belong to "main", or the close would be refused.
    ~Chained() override {
        ++destroyed_;
        (void)table_.close("main", other_);
    }
    ResourceKind kind() const override { return ResourceKind::Menu; }

private:
    ResourceTable& table_;
    std::uint64_t other_;
    int& destroyed_;
};

TEST(ResourceTable, ReleaseSurvivesDestructorsThatCloseOthers) {
    std::vector<std::string> log;
    int destroyed = 0;
    ResourceTable table;
    const auto item = table.add("main", "w", std::make_unique<Probe>(log, "item")).value();
    const auto menu = table.add("main", "w", std::make_unique<Chained>(table, item, destroyed)).value();
    // Closing the menu destroys the item through the nested close, as the log shows below.
    EXPECT_TRUE(table.close("main", menu));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(log, std::vector<std::string>{"item"});

    // Added before its Chained partner, so newest-first release reaches the partner first. Its
    // destructor then closes item2 while the release is still under way.
    const auto item2 = table.add("main", "w", std::make_unique<Probe>(log, "item2")).value();
    (void)table.add("main", "w", std::make_unique<Chained>(table, item2, destroyed)).value();
    table.release_document("main");
    // One for each Chained made in this test: neither was destroyed twice or left behind.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(log.back(), "item2");
}

}  // namespace
}  // namespace orvanta::toolkit::ops
