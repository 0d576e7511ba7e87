// Change notices: every listener hears, none replaces another, and a
// listener hears exactly as long as it keeps its subscription.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/document.h"
#include "core/notice.h"

namespace {

TEST(Notice, EveryListenerHearsInTheOrderTheyCame) {
    fw::Notice notice;
    std::vector<int> heard;
    fw::Notice::Subscription first = notice.listen([&] { heard.push_back(1); });
    fw::Notice::Subscription second = notice.listen([&] { heard.push_back(2); });
    notice.notify();
    notice.notify();
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 1, 2}));
}

// An ended listener is gone from the notice, not merely silent: what its
// function holds is let go (each listener below holds `held` once).
TEST(Notice, AListenerHearsUntilItsSubscriptionEnds) {
    fw::Notice notice;
    const auto held = std::make_shared<int>(0);
    int kept = 0, ended = 0, reset = 0;
    fw::Notice::Subscription keep = notice.listen([&, held] { ++kept; });
    fw::Notice::Subscription resetOne = notice.listen([&, held] { ++reset; });
    {
        fw::Notice::Subscription scoped = notice.listen([&, held] { ++ended; });
        notice.notify();
    }
    resetOne.reset();
    EXPECT_FALSE(resetOne.active());
    notice.notify();
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(held.use_count(), 2) << "only the kept listener still holds it";
}

// A listener's function, and what it holds, goes with its subscription,
// not with the notice.
TEST(Notice, AnEndedSubscriptionLetsGoOfItsListener) {
    fw::Notice notice;
    const auto held = std::make_shared<int>(0);
    fw::Notice::Subscription subscription = notice.listen([held] { ++*held; });
    EXPECT_EQ(held.use_count(), 2);
    subscription.reset();
    EXPECT_EQ(held.use_count(), 1);
    notice.notify();
    EXPECT_EQ(*held, 0);
}

TEST(Notice, AMovedOrReplacedSubscriptionKeepsOneListenerEach) {
    fw::Notice notice;
    const auto oldHeld = std::make_shared<int>(0);
    int a = 0, b = 0;
    fw::Notice::Subscription first = notice.listen([&, oldHeld] { ++a; });
    fw::Notice::Subscription moved = std::move(first);
    notice.notify();
    EXPECT_EQ(oldHeld.use_count(), 2) << "a move makes no second listener";
    moved = notice.listen([&] { ++b; });   // the old listener ends with the assignment
    notice.notify();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(oldHeld.use_count(), 1) << "the replaced listener is gone";
}

TEST(Notice, AListenerEndedDuringANoticeIsNotCalled) {
    fw::Notice notice;
    int later = 0, joined = 0;
    std::optional<fw::Notice::Subscription> victim;
    std::optional<fw::Notice::Subscription> newcomer;
    fw::Notice::Subscription killer = notice.listen([&] {
        victim.reset();
        if (!newcomer) newcomer = notice.listen([&] { ++joined; });
    });
    victim = notice.listen([&] { ++later; });
    notice.notify();
    EXPECT_EQ(later, 0) << "ended by an earlier listener of the same notice";
    EXPECT_EQ(joined, 0) << "came during the notice: hears the next one";
    notice.notify();
    EXPECT_EQ(joined, 1);
}

TEST(Notice, EitherSideMayEndFirst) {
    auto notice = std::make_unique<fw::Notice>();
    int before = 0, after = 0;
    fw::Notice::Subscription first = notice->listen([&] { ++before; });
    // A listener may end the notice's owner while it is told: those after
    // it hear nothing of a thing that is gone.
    fw::Notice::Subscription ender = notice->listen([&] { notice.reset(); });
    fw::Notice::Subscription outlives = notice->listen([&] { ++after; });
    fw::Notice* raw = notice.get();
    raw->notify();
    EXPECT_EQ(notice, nullptr);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(outlives.active());
    outlives.reset();   // nothing left to leave
}

// The document's notice: a second window's listener does not displace the first.
TEST(Notice, DocumentStateReachesEveryListener) {
    fw::Document doc;
    int captions = 0, others = 0;
    fw::Notice::Subscription a = doc.stateChanged.listen([&] { ++captions; });
    fw::Notice::Subscription b = doc.stateChanged.listen([&] { ++others; });
    doc.SetModifiedFlag(true);
    doc.SetModifiedFlag(true);   // no change, no notice
    doc.SetTitle(QStringLiteral("Scene"));
    EXPECT_EQ(captions, 2);
    EXPECT_EQ(others, 2);
}

}  // namespace
