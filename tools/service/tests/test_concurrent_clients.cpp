// More clients at once than a small listen backlog holds, each through the real client, with
// PARTIALXML chunks of many orders in flight together. A stall shows as the ctest time-out of
// this program (its tests are short otherwise), never as a timed assertion.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

#include "client/Compression.h"
#include "client/SearchManagerClient.h"
#include "core/Order.h"
#include "platform/rtl/Exception.h"
#include "tools/service/Service.h"

namespace corvinel::tools {
namespace {

constexpr int kClients = 16;
constexpr int kRounds = 40;

// The echo of a body as the handler answers it, so every answer names its request.
TServiceAnswer Echo(const TServiceRequest& r) {
  return {200, "", r.Param("OrderID") + ":" + std::to_string(r.Parts) + ":" + r.Body};
}

TEST(ConcurrentClients, ManyClientsAtOnceAreAllAnsweredWithTheirOwnBodies) {
  TServiceOptions options;
  options.KeepRequests = false;
  TService service(options);
  service.SetHandler("SAVELAYOUT", Echo);
  service.SetHandler("GETCOMPANYID", Echo);
  service.Start();

  std::mutex mutex;
  std::vector<std::string> failures;
  std::atomic<long> slowestMs{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kClients; ++t) {
    threads.emplace_back([&, t] {
      TSearchManagerClient client;
      client.LinkURI = service.BaseURL("/link");
      client.HomeURI = service.BaseURL("/home");
      client.County = "Kane";
      client.UserID = "u" + std::to_string(t);
      client.Order->OrderInfo().OrderID() = std::to_string(5000 + t);
      client.Compression = uint8_t(t % 2);
      // Small pieces: each layout goes ahead in a few PARTIALXML chunks.
      client.IISMaxLength = 48;
      for (int i = 0; i < kRounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const bool layout = i % 2 == 0;
        const std::string body = "<Layout Client=\"" + std::to_string(t) + "\" Round=\"" +
                                 std::to_string(i) + "\">" + std::string(size_t(40 + 7 * i), 'x') +
                                 "</Layout>";
        std::string answer;
        try {
          client.SendRequest(layout ? acSaveLayout : acGetCompanyID, body, answer, true);
        } catch (const std::exception& e) {
          answer = std::string("failure: ") + e.what();
        }
        // The pieces that went ahead: the body as sent, less its last piece.
        const size_t sent = client.Compression == 1 ? CompressString(body).size() : body.size();
        const std::string expected = client.Order->OrderInfo().OrderID() + ":" +
                                     std::to_string((sent - 1) / 48) + ":" + body;
        const bool ok = answer == expected;
        if (!ok) {
          std::lock_guard lock(mutex);
          failures.push_back("client " + std::to_string(t) + " round " + std::to_string(i) + ": " +
                             answer.substr(0, 200));
        }
        const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
        long seen = slowestMs.load();
        while (ms > seen && !slowestMs.compare_exchange_weak(seen, ms)) {
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << failures[0];
  std::cout << "[ slowest  ] " << slowestMs.load() << " ms for one request of "
            << kClients * kRounds << "\n";
}

}  // namespace
}  // namespace corvinel::tools
