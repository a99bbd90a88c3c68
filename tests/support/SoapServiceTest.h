#pragma once
// The service program in-process, for the tests of the SOAP clients: a fixture folder of
// its own, the requests it recorded, and the envelope texts the clients must send.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/TempFolder.h"
#include "tools/service/Service.h"

namespace corvinel::testing {

namespace fs = std::filesystem;

class SoapServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "fixtures");
    tools::TServiceOptions options;
    options.Fixtures = dir_ / "fixtures";
    options.HoldLimit = std::chrono::seconds(5);
    svc_ = std::make_unique<tools::TService>(options);
    svc_->Start();
  }
  void TearDown() override { svc_.reset(); }

  void WriteFixture(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / "fixtures" / name, std::ios::binary) << text;
  }
  // The address of a path on the service, under a prefix of its own.
  std::string Url(const std::string& path) const { return svc_->BaseURL("/outside") + path; }
  tools::TServiceRequest LastRequest() const {
    auto requests = svc_->Requests();
    if (requests.empty()) {
      ADD_FAILURE() << "no request arrived";
      return {};
    }
    return requests.back();
  }
  void Fail(const std::string& operation, const std::string& rule) {
    svc_->ClearFailures();
    svc_->SetFailure(operation, tools::ParseFailRule(rule));
  }

  TTempFolder dir_{"corvinel-soap"};
  std::unique_ptr<tools::TService> svc_;
};

// A request envelope as the clients write it: the interface namespace is NS1, the type
// namespace NS2 (declared only when the body uses it), and `body` the operation element.
inline std::string RequestEnvelope(const std::string& ns1, const std::string& ns2,
                                   const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope "
         "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:NS1=\"" +
         ns1 + "\"" + (body.find("NS2:") == std::string::npos ? "" : " xmlns:NS2=\"" + ns2 + "\"") +
         "><SOAP-ENV:Body "
         "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">" +
         body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// An answer envelope as another SOAP toolkit writes it: its own prefixes, `body` inside.
inline std::string AnswerEnvelope(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"\n"
         "    xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
         "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
         "    xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
         " <soapenv:Body "
         "soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n" +
         body + "\n </soapenv:Body>\n</soapenv:Envelope>\n";
}

}  // namespace corvinel::testing
