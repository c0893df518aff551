// The folding of data-folder copies: one running, at most one waiting, and a change counts
// as kept only once a copy started after it has finished.
#include "platform/core/data_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tov {
namespace {

// Starts are queued here and finished by the test, as the browser's main thread would.
struct FakeCopier {
  std::mutex mutex;
  std::condition_variable started;
  int pending = 0;     // started, not yet finished
  int overlapped = 0;  // starts while another copy ran
  int starts = 0;
  CopyQueue queue{[this] {
    std::lock_guard lock(mutex);
    if (pending > 0) ++overlapped;
    ++pending;
    ++starts;
    started.notify_all();
  }};

  void Finish(bool kept) {
    {
      std::lock_guard lock(mutex);
      ASSERT_EQ(pending, 1);
      --pending;
    }
    queue.Finished(kept);
  }
};

TEST(CopyQueueTest, ABurstDuringACopyCostsOneMoreCopyAndCountsAsKeptOnlyAfterIt) {
  FakeCopier copier;
  copier.queue.Request();
  EXPECT_EQ(copier.starts, 1);
  for (int i = 0; i < 50; ++i) copier.queue.Request();
  EXPECT_EQ(copier.starts, 1) << "a running copy is never joined by a second";
  CopyQueue::Counts c = copier.queue.counts();
  EXPECT_TRUE(c.running);
  EXPECT_TRUE(c.waiting);
  EXPECT_EQ(c.changes, 51u);
  EXPECT_EQ(c.kept, 0u);

  copier.Finish(true);
  c = copier.queue.counts();
  EXPECT_EQ(c.kept, 1u) << "the first copy may have been taken before the later changes";
  EXPECT_EQ(copier.starts, 2);
  EXPECT_TRUE(c.running);
  EXPECT_FALSE(c.waiting);

  copier.Finish(true);
  c = copier.queue.counts();
  EXPECT_EQ(c.kept, 51u);
  EXPECT_FALSE(c.running);
  EXPECT_EQ(copier.starts, 2);
  EXPECT_EQ(c.started, 2u);
  EXPECT_EQ(copier.overlapped, 0);
}

TEST(CopyQueueTest, AFailedCopyKeepsNothingAndTheNextChangeCopiesEverything) {
  FakeCopier copier;
  copier.queue.Request();
  copier.queue.Request();
  copier.Finish(false);  // the first copy fails; the waiting one starts
  CopyQueue::Counts c = copier.queue.counts();
  EXPECT_EQ(c.kept, 0u);
  EXPECT_EQ(c.failed, 1u);
  copier.Finish(false);
  c = copier.queue.counts();
  EXPECT_EQ(c.kept, 0u);
  EXPECT_EQ(c.failed, 2u);
  EXPECT_FALSE(c.running) << "a failure alone does not retry: the next change does";

  copier.queue.Request();
  copier.Finish(true);
  c = copier.queue.counts();
  EXPECT_EQ(c.kept, 3u);
  EXPECT_EQ(c.changes, 3u);
}

TEST(CopyQueueTest, ACopyThatEndsBeforeItsStartReturnsIsFine) {
  // Off the browser the copy may be done at once, from inside the start.
  int starts = 0;
  CopyQueue* self = nullptr;
  CopyQueue queue([&] {
    ++starts;
    self->Finished(true);
  });
  self = &queue;
  for (int i = 0; i < 3; ++i) queue.Request();
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(queue.counts().kept, 3u);
  EXPECT_FALSE(queue.counts().running);
}

TEST(CopyQueueTest, ChangesFromManyThreadsAllEndUpKeptWithNeverTwoCopiesAtOnce) {
  FakeCopier copier;
  std::atomic<bool> done{false};
  // The "main thread": finishes each copy a little after it starts.
  std::thread main([&] {
    for (;;) {
      {
        std::unique_lock lock(copier.mutex);
        copier.started.wait_for(lock, std::chrono::milliseconds(5),
                                [&] { return copier.pending > 0 || done.load(); });
        if (copier.pending == 0) {
          if (done.load()) return;
          continue;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      copier.Finish(true);
    }
  });
  std::vector<std::thread> savers;
  for (int t = 0; t < 6; ++t)
    savers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        copier.queue.Request();
        if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
    });
  for (std::thread& t : savers) t.join();
  // Let the last copies run out.
  for (int i = 0; i < 2000 && copier.queue.counts().running; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  done = true;
  main.join();

  const CopyQueue::Counts c = copier.queue.counts();
  EXPECT_EQ(c.changes, 1200u);
  EXPECT_EQ(c.kept, 1200u);
  EXPECT_FALSE(c.running);
  EXPECT_EQ(copier.overlapped, 0);
  EXPECT_LT(c.started, 1200u) << "the changes were folded into fewer copies";
}

TEST(DataSyncTest, OnTheDesktopAWrittenFileIsKept) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the browser build keeps its folder in IndexedDB";
#else
  DataSync::Changed();
  EXPECT_EQ(DataSync::Where(), DataSync::Store::kDisk);
  EXPECT_TRUE(DataSync::AllKept());
#endif
}

}  // namespace
}  // namespace tov
