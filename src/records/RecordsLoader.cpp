/*
 * Runs the record loading on a single thread: Start launches it, a flag and a posted message
 * report its end, and the destructor joins it.
 */
#include "records/RecordsLoader.h"

#include <system_error>
#include <utility>

#include "records/BookmarkPage.h"
#include "records/HistoryPage.h"

RecordsLoader::RecordsLoader()
    : RecordsLoader([] {
          LoadBookmarks();
          LoadHistory();
      }) {}

RecordsLoader::RecordsLoader(Work work) : m_work(std::move(work)) {}

RecordsLoader::~RecordsLoader() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void RecordsLoader::Start(const platform::MessageTarget* notify, unsigned msg) {
    if (m_bStarted) {
        return;
    }
    m_bStarted = true;
    // The worker gets only the id, taken here, and never touches `notify` itself; a null `notify`
    // gives 0.
    const platform::WindowId target = notify ? notify->window_id() : 0;
    try {
        m_thread = std::thread([this, target, msg] {
            m_work();
            // Set before the post, so whoever handles the message already finds Finished() true.
            m_bFinished = true;
            platform::post_message(target, msg, 0, 0);
        });
    } catch (const std::system_error&) {
        m_bFinished = true;
        platform::post_message(target, msg, 0, 0);
    }
}
