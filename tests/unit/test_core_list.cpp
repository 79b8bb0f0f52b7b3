#include <gtest/gtest.h>

#include <vector>

#include "core/list.h"
#include "core/math.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// An item that records its own destruction, so each test sees which items were freed,
// how often, and in which order.
struct Tagged {
    int id;
    std::vector<int>* freed;
    ~Tagged() { freed->push_back(id); }
};

// A record that owns an array, as a ring owns its points: freed through its destructor.
struct Owner {
    Vec3* points = new Vec3[13];
    ~Owner() { delete[] points; }
};

struct ListTest : testing::Test {
    std::vector<int> freed;
    PtrList list;

    void fill(int n) {
        for (int i = 0; i < n; i++) list.add(new Tagged{i, &freed});
    }
    int currentId() { return static_cast<Tagged*>(list.current())->id; }
    // Walks the list from the head; moves the cursor.
    std::vector<int> ids() {
        std::vector<int> out;
        if (!list.rewind()) return out;
        do out.push_back(currentId());
        while (list.next());
        return out;
    }
    void TearDown() override { list.deleteAll(); }
};

}  // namespace

TEST_F(ListTest, EmptyListRefusesEverything) {
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.rewind());
    EXPECT_FALSE(list.next());
    EXPECT_FALSE(list.removeLast());
    EXPECT_FALSE(list.removeCurrent());
    list.deleteAll();
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(freed.empty());
}

TEST_F(ListTest, WalkStopsOnTheTailAndAddNeverMovesTheCursor) {
    list.add(new Tagged{0, &freed});
    ASSERT_TRUE(list.rewind());
    for (int i = 1; i < 4; i++) list.add(new Tagged{i, &freed});
    EXPECT_EQ(currentId(), 0);
    EXPECT_TRUE(list.next());
    EXPECT_EQ(currentId(), 1);
    EXPECT_TRUE(list.next());
    EXPECT_TRUE(list.next());
    EXPECT_EQ(currentId(), 3);
    EXPECT_FALSE(list.next());
    EXPECT_EQ(currentId(), 3);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(freed.empty());
}

TEST_F(ListTest, SeekClampsToBothEnds) {
    fill(3);
    struct Case { int index, expected; };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {5, 2}, {-1, 0}, {-7, 0}};
    for (const Case& c : cases) {
        list.seek(c.index);
        EXPECT_EQ(currentId(), c.expected) << c.index;
    }
}

TEST_F(ListTest, RemoveCurrentFreesTheItemAndMovesTheCursor) {
    struct Case {
        int size, cursor;
        bool result;
        std::vector<int> left;
        int cursorAfter;  // -1: the list is empty
    };
    const Case cases[] = {
        {3, 1, true, {0, 2}, 2},   // middle: on to the newer neighbour
        {3, 0, true, {1, 2}, 1},   // head: on to the new head
        {3, 2, false, {0, 1}, 1},  // tail: back to the new tail, reported as false
        {2, 0, true, {1}, 1},
        {2, 1, false, {0}, 0},
        {1, 0, true, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " items, cursor on " << c.cursor);
        list.deleteAll();
        freed.clear();
        fill(c.size);
        list.seek(c.cursor);
        EXPECT_EQ(list.removeCurrent(), c.result);
        EXPECT_EQ(freed, std::vector<int>{c.cursor});
        EXPECT_EQ(list.count(), (int)c.left.size());
        if (c.cursorAfter >= 0) {
            EXPECT_EQ(currentId(), c.cursorAfter);
        } else {
            EXPECT_FALSE(list.next());
            EXPECT_FALSE(list.rewind());
        }
        EXPECT_EQ(ids(), c.left);
        // The links are whole in both directions: removing from the tail visits all.
        std::vector<int> backwards;
        int n = list.count();
        for (int k = 0; k < n; k++) {
            list.seek(n - 1 - k);
            backwards.push_back(currentId());
        }
        freed.clear();
        for (int k = 0; k < n; k++) EXPECT_TRUE(list.removeLast());
        EXPECT_EQ(freed, backwards);
        EXPECT_FALSE(list.rewind());
    }
}

TEST_F(ListTest, AFilteringLoopSkipsTheItemAfterEachRemoval) {
    // The scenes' pattern: rewind, then remove or step. Removing 1 lands on 2, which
    // the following next() skips; removing the tail 4 reports false and ends the loop.
    fill(5);
    std::vector<int> visited;
    list.rewind();
    for (;;) {
        int id = currentId();
        visited.push_back(id);
        if (id == 1 || id == 4) {
            if (!list.removeCurrent()) break;
        }
        if (!list.next()) break;
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(freed, (std::vector<int>{1, 4}));
    EXPECT_EQ(ids(), (std::vector<int>{0, 2, 3}));
}

TEST_F(ListTest, RemoveLastKeepsACursorThatIsNotOnTheTail) {
    fill(3);
    list.seek(2);
    EXPECT_TRUE(list.removeLast());
    EXPECT_EQ(currentId(), 1);
    list.seek(0);
    EXPECT_TRUE(list.removeLast());
    EXPECT_EQ(currentId(), 0);
    EXPECT_EQ(freed, (std::vector<int>{2, 1}));
}

TEST_F(ListTest, DeleteAllFreesEveryItemOnceNewestFirstAndLeavesAUsableList) {
    fill(6);
    list.seek(3);
    list.deleteAll();
    EXPECT_EQ(freed, (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.rewind());
    list.deleteAll();
    EXPECT_EQ(freed.size(), 6u);
    fill(2);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1}));
}

TEST_F(ListTest, DestroyingTheListFreesNothing) {
    Tagged* item = new Tagged{7, &freed};
    {
        PtrList scratch;
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler lostNodeIsExpected;
#endif
        scratch.add(item);
    }
    EXPECT_TRUE(freed.empty());
    delete item;
    EXPECT_EQ(freed, std::vector<int>{7});
}

TEST(PtrList, OwnedRecordsAndPlainPointersAreFreedWithTheirNodes) {
    // Under LeakSanitizer a record's own array, or a node, left behind fails the run.
    PtrList list;
    list.add(new Owner);
    list.add(new Owner);
    list.add(static_cast<void*>(new Vec3(1, 2, 3)));
    list.add(new Owner);
    list.seek(1);
    EXPECT_TRUE(list.removeCurrent());
    EXPECT_EQ(static_cast<Vec3*>(list.current())->y, 2.0f);
    EXPECT_TRUE(list.removeCurrent());
    EXPECT_TRUE(list.removeLast());
    list.deleteAll();
    EXPECT_EQ(list.count(), 0);
}
