#pragma once
// A certificate authority made by the test and server certificates issued by it, written as PEM
// files into a temporary folder that is removed with the object.
#include <filesystem>
#include <string>

#include "online/support/LoopbackServer.h"

namespace online::testing {

class TestCertificates {
  public:
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // The authority's certificate, for the client to trust.
    const std::string& caFile() const { return caFile_; }
    // A server certificate for `dnsName`, valid from `notBeforeDays` to
    // `notAfterDays` relative to now.
    TlsFiles Issue(const std::string& name, const std::string& dnsName, long notBeforeDays = -1,
                   long notAfterDays = 30);

  private:
    struct Impl;
    Impl* impl_;
    std::filesystem::path dir_;
    std::string caFile_;
};

}  // namespace online::testing
