// The bounded debug log keeps the newest entries in arrival order.
#include "commands/debug_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shop {
namespace {

TEST(DebugLog, KeepsTheNewestEntriesOldestFirst) {
    struct Case {
        std::size_t pushes;
        std::uint64_t first_seq;
        std::size_t kept;
    };
    // The cases show the log keeps 200 entries. For example, 201 pushes drop sequence 0 and keep 1
    // to 200, and 250 pushes keep 50 to 249.
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{200, 0, 200}, Case{201, 1, 200}, Case{250, 50, 200}}) {
        SCOPED_TRACE(c.pushes);
        DebugLog log;
        for (std::size_t i = 0; i < c.pushes; ++i) {
            // Odd pushes are warnings, so an entry's level follows from the parity of its sequence
            // number.
            log.push(i % 2 ? DebugLevel::Warn : DebugLevel::Info, "entry " + std::to_string(i));
        }
        const auto entries = log.snapshot();
        ASSERT_EQ(entries.size(), c.kept);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto seq = c.first_seq + i;
            // Each kept entry carries its push number as seq, the level matching its parity, the
            // source "network" and its original text.
            EXPECT_EQ(entries[i], (DebugLogEntry{seq, seq % 2 ? "warn" : "info", "network",
                                                 "entry " + std::to_string(seq)}));
        }
    }
}

}  // namespace
}  // namespace shop
