#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// A throw-away authority and one server certificate it signed, all in memory.
struct ServerIdentity {
  X509Ptr caCert;
  X509Ptr serverCert;
  PkeyPtr serverKey;
};

// Makes a fresh P-256 authority valid for a day and a server certificate for `names`; each name
// that parses as an IP address becomes an IP entry, the others DNS entries. nullopt on failure
// with the reason in `error`.
std::optional<ServerIdentity> makeServerIdentity(const std::vector<std::string>& names, std::string& error);

std::optional<X509Ptr> readCertificate(const std::string& path, std::string& error);
std::optional<PkeyPtr> readPrivateKey(const std::string& path, std::string& error);
bool writeCertificate(const X509& cert, const std::string& path, std::string& error);

}  // namespace tools
