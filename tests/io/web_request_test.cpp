#include "engine/io/web_request.h"

#include "support/local_reward_service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using engine::WebClient;
using engine::WebRequest;
using testsupport::awaitRequest;
using testsupport::LocalRewardService;

class WebRequestTest : public ::testing::Test {
 protected:
  // Returns null after recording a failure when the service does not start, so callers assert on
  // the result before using it. ASSERT_TRUE cannot be used here, since it needs a function
  // returning void.
  static std::unique_ptr<LocalRewardService> startService(std::vector<std::string> args = {}) {
    auto s = LocalRewardService::start(testsupport::randomServiceKey(), std::move(args));
    EXPECT_TRUE(s) << "local reward service did not start";
    return s;
  }
};

TEST_F(WebRequestTest, PostsTheRawBodyWithOnlyTheContentTypeAdded) {
  auto service = startService();
  ASSERT_TRUE(service);
  // Large enough that libcurl would otherwise ask for "Expect: 100-continue".
  const std::string body = "{\"k\":\"" + std::string(5000, 'v') + "\u00e9\"}";
  auto request = WebRequest::post(service->url("echo"), body, service->trusting());
  EXPECT_FALSE(request->done()) << "a POST cannot have finished before the first poll of a frame";
  awaitRequest(*request);
  ASSERT_TRUE(request->done());
  ASSERT_TRUE(request->succeeded()) << request->error();
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_TRUE(request->error().empty());

  // Parsing with exceptions off turns a malformed answer into a value that is not an object, so
  // the next line fails with the text shown.
  auto echoed = nlohmann::json::parse(request->text(), nullptr, false);
  ASSERT_TRUE(echoed.is_object()) << request->text();
  EXPECT_EQ(echoed["body"].get<std::string>(), body);
  std::map<std::string, std::string> headers;
  for (auto& [name, value] : echoed["headers"].items()) headers[name] = value.get<std::string>();
  const std::map<std::string, std::string> expected = {
      {"Content-Length", std::to_string(body.size())},
      {"Content-Type", "application/json"},
      {"Host", "127.0.0.1:" + std::to_string(service->port())},
  };
  // Comparing the whole map also catches additions: an extra Accept or Expect header would fail
  // it.
  EXPECT_EQ(headers, expected);
  // The request object is still alive here, so a finished request stops counting before it is
  // destroyed.
  EXPECT_EQ(WebClient::inFlight(), 0u);
}

TEST_F(WebRequestTest, UntrustedCertificateIsRefused) {
  auto service = startService();
  ASSERT_TRUE(service);
  // The system store does not know the service's own authority.
  auto request = WebRequest::post(service->url("echo"), "{}", engine::WebRequestOptions{});
  awaitRequest(*request);
  ASSERT_TRUE(request->done());
  EXPECT_TRUE(request->isNetworkError());
  EXPECT_FALSE(request->succeeded());
  // Refused during the TLS handshake, so no HTTP status was ever received.
  EXPECT_EQ(request->responseCode(), 0);
  EXPECT_NE(request->error().find("certificate"), std::string::npos) << request->error();
  EXPECT_TRUE(request->text().empty());
}

TEST_F(WebRequestTest, CertificateForAnotherHostIsRefused) {
  // Issued by the authority we trust, but for a name that is not the address we dial.
  auto service = startService({"--server-name", "elsewhere.invalid"});
  ASSERT_TRUE(service);
  auto request = WebRequest::post(service->url("echo"), "{}", service->trusting());
  awaitRequest(*request);
  ASSERT_TRUE(request->done());
  EXPECT_TRUE(request->isNetworkError());
  // The authority is accepted here, so the error has to be about the name; this sets it apart from
  // the previous test.
  EXPECT_NE(request->error().find("name"), std::string::npos) << request->error();
  EXPECT_EQ(request->responseCode(), 0);
}

TEST_F(WebRequestTest, TimeOutIsANetworkError) {
  auto service = startService({"--delay-ms", "4000"});
  ASSERT_TRUE(service);
  // The service waits 4000 ms and the limit is 300 ms, so the limit is reached long before an
  // answer.
  auto request = WebRequest::post(service->url("echo"), "{}", service->trusting(std::chrono::milliseconds(300)));
  awaitRequest(*request);
  ASSERT_TRUE(request->done());
  EXPECT_TRUE(request->isNetworkError());
  EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
  EXPECT_EQ(request->responseCode(), 0);
}

TEST_F(WebRequestTest, HttpErrorStatusIsReportedApartFromNetworkErrors) {
  auto service = startService({"--http-status", "500"});
  ASSERT_TRUE(service);
  auto request = WebRequest::post(service->url("GameGetDAccountDfcry/"), "{}", service->trusting());
  awaitRequest(*request);
  ASSERT_TRUE(request->done());
  // The exchange itself worked and the server answered 500, so this counts as an HTTP error and
  // not as a network error.
  EXPECT_FALSE(request->isNetworkError());
  EXPECT_TRUE(request->isHttpError());
  EXPECT_FALSE(request->succeeded());
  EXPECT_EQ(request->responseCode(), 500);
  EXPECT_NE(request->error().find("500"), std::string::npos);
}

TEST_F(WebRequestTest, LongAnswerEndsTheRequestInsteadOfGrowing) {
  auto service = startService();
  ASSERT_TRUE(service);
  auto options = service->trusting();
  // The echoed body alone is 200 bytes, so the answer must pass the limit of 64. The partial text
  // is dropped.
  options.maxAnswerBytes = 64;
  auto request = WebRequest::post(service->url("echo"), std::string(200, 'x'), options);
  awaitRequest(*request);
  ASSERT_TRUE(request->done());
  EXPECT_TRUE(request->isNetworkError());
  EXPECT_TRUE(request->text().empty());
}

TEST_F(WebRequestTest, DestroyingARequestInFlightAbortsIt) {
  auto service = startService({"--delay-ms", "4000"});
  ASSERT_TRUE(service);
  // Compared against a baseline, so the test does not depend on the count being zero at the start.
  const auto before = WebClient::inFlight();
  {
    auto request = WebRequest::post(service->url("echo"), "{}", service->trusting());
    // One poll sets the transfer going; the 4000 ms delay keeps it unfinished at the end of the
    // scope.
    WebClient::pollAll();
    EXPECT_FALSE(request->done());
    EXPECT_EQ(WebClient::inFlight(), before + 1);
  }
  EXPECT_EQ(WebClient::inFlight(), before);
  WebClient::pollAll();  // nothing left that points at the dead request
}

TEST(WebRequestFailures, UnreachableOrMalformedAddressesAreNetworkErrors) {
  // A port that was free a moment ago: nothing listens there.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // The port stays 0, which lets the system pick a free one; getsockname then reads back which it
  // was.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int port = ntohs(addr.sin_port);
  // Closing releases the port, so a connection to it is refused.
  close(fd);

  for (const std::string& url :
       std::vector<std::string>{"https://127.0.0.1:" + std::to_string(port) + "/", std::string("not a url"),
                                std::string("ftp://127.0.0.1/"), std::string("")}) {
    auto request = WebRequest::post(url, "{}");
    awaitRequest(*request);
    ASSERT_TRUE(request->done()) << url;
    // Malformed and unsupported addresses must come out through the same path as a refused
    // connection, as a finished request with an error text and not as an exception or a null.
    EXPECT_TRUE(request->isNetworkError()) << url;
    EXPECT_FALSE(request->error().empty()) << url;
  }
  EXPECT_EQ(WebClient::inFlight(), 0u);
}

// Every request has its certificate and host checked, so an address without TLS is refused
// before any connection is made.
TEST(WebRequestFailures, PlainHttpIsRefusedBeforeAnyConnection) {
  auto request = WebRequest::post("http://127.0.0.1:9/", "{}");
  ASSERT_TRUE(request->done());
  EXPECT_TRUE(request->isNetworkError());
  EXPECT_NE(request->error().find("refused before any connection"), std::string::npos) << request->error();
  EXPECT_NE(request->error().find("does not start with https://"), std::string::npos) << request->error();
  EXPECT_EQ(WebClient::inFlight(), 0u);
}

// The check reads an address as libcurl does (it is libcurl's parse), and refuses what another
// reader could take for a different host.
TEST(WebAddress, TheHostCheckedIsTheHostLibcurlReadsAndAmbiguousAddressesAreRefused) {
  struct Case {
    const char* text;
    const char* hostOrWhy;  // the host read, or a fragment of the reason for refusing
    bool accepted;
  };
  const Case cases[] = {
      {"https://127.0.0.1:47443/", "127.0.0.1", true},
      {"HTTPS://Rewards.Example/api/", "Rewards.Example", true},
      {"https://[::1]:8443/", "[::1]", true},
      {"https://rewards.example", "rewards.example", true},
      {"https://rewards.example:65535/", "rewards.example", true},
      // libcurl reads the part before '@' as a user and password and goes to "evil".
      {"https://127.0.0.1:47443\\@evil/", "backslash", false},
      {"https://127.0.0.1:47443/\\evil", "backslash", false},
      {"https://user:pw@127.0.0.1:47443/", "user or password", false},
      {"https://u@rewards.example/", "user or password", false},
      {"https://127.0.0.1:99999/", "port is not a number from 1 to 65535", false},
      {"https://127.0.0.1:0/", "port is not a number from 1 to 65535", false},
      {"https://127.0.0.1:-1/", "port is not a number from 1 to 65535", false},
      {"https://127.0.0.1:47443:1/", "port is not a number from 1 to 65535", false},
      {"https://0x7f.1/", "host '0x7f.1' is read as '127.0.0.1'", false},
      {"https://%31%32%37.0.0.1/", "is read as '127.0.0.1'", false},
      {"https://[fe80::1%25eth0]/", "zone", false},
      {"https://rewards.example/?to=evil", "query or fragment", false},
      {"https://rewards.example/#evil", "query or fragment", false},
      {"https:///rewards.example/", "no host", false},
      {"https://:443/", "no host", false},
      {"https://rewards .example/", "space", false},
      {"https://rewards.example/\ta", "control", false},
      {"http://rewards.example/", "does not start with https://", false},
      {"rewards.example", "does not start with https://", false},
      {"https://a;b/", "libcurl cannot read it", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    const auto address = engine::WebAddress::parse(c.text, &why);
    ASSERT_EQ(address.has_value(), c.accepted) << why;
    if (c.accepted) {
      EXPECT_EQ(address->host(), c.hostOrWhy);
    } else {
      EXPECT_NE(why.find(c.hostOrWhy), std::string::npos) << why;
      EXPECT_EQ(why.find("pw"), std::string::npos) << "a password is never repeated: " << why;
    }
  }
}

TEST(WebAddress, APathIsJoinedToTheBaseAtItsPathNeverToItsHost) {
  const auto bare = engine::WebAddress::parse("https://rewards.example");
  ASSERT_TRUE(bare);
  // Joined as text this would be the host "rewards.exampleGameGetDAccountDfcry".
  EXPECT_EQ(bare->withPath("GameGetDAccountDfcry/").text(), "https://rewards.example/GameGetDAccountDfcry/");
  EXPECT_EQ(bare->withPath("GameGetDAccountDfcry/").host(), "rewards.example");
  const auto api = engine::WebAddress::parse("https://rewards.example:8443/api");
  ASSERT_TRUE(api);
  EXPECT_EQ(api->withPath("DailyLogin").text(), "https://rewards.example:8443/api/DailyLogin");
  EXPECT_EQ(api->withPath("DFLGame/", "CSN=1&ID=a%2Fb").text(), "https://rewards.example:8443/api/DFLGame/?CSN=1&ID=a%2fb");
  // What would end the path or start another authority stays in the path.
  const auto odd = api->withPath("x?y#z@evil\\w");
  EXPECT_EQ(odd.text(), "https://rewards.example:8443/api/x%3fy%23z%40evil%5cw");
  const auto again = engine::WebAddress::parse(odd.text());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->host(), "rewards.example");
}

TEST_F(WebRequestTest, ARequestGoesWhereTheParsedAddressSays) {
  auto service = startService();
  ASSERT_TRUE(service);
  // A base without its trailing '/' reaches the service's own path.
  std::string base = service->url();
  base.pop_back();
  const auto address = engine::WebAddress::parse(base);
  ASSERT_TRUE(address);
  auto request = WebRequest::post(address->withPath("echo"), "{}", service->trusting());
  awaitRequest(*request);
  ASSERT_TRUE(request->succeeded()) << request->error();
  EXPECT_EQ(request->url(), service->url("echo"));
  // User info before the service's own host and port: refused, nothing sent.
  std::string withUser = service->url("echo");
  withUser.insert(std::string("https://").size(), "user:pw@");
  request = WebRequest::post(withUser, "{}", service->trusting());
  ASSERT_TRUE(request->done());
  EXPECT_TRUE(request->isNetworkError());
  EXPECT_NE(request->error().find("user or password"), std::string::npos) << request->error();
  EXPECT_EQ(WebClient::inFlight(), 0u);
}

}  // namespace
