/*
 * Builds a short certificate chain in memory with OpenSSL, and reads or writes PEM files for the
 * service's start-up. makeServerIdentity makes two key pairs, has makeCert self-sign the
 * authority, then has it sign the server certificate with the authority's key; the order matters
 * because the second step takes its issuer name and key identifier from the first. The authority's
 * private key is freed on return, so nothing more can be signed under it. The exported functions
 * report failure as nullopt or false and put the reason in `error`.
 */
#include "certificates.h"

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <cstdio>

namespace tools {
namespace {

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose. The
// result of fclose is dropped, which is why writeCertificate flushes and checks first.
struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};

bool randomSerial(X509* cert) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
  bytes[0] &= 0x7F;  // positive
  BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
  if (!bn) return false;
  // X509_get_serialNumber returns the certificate's own integer, so the conversion fills it in
  // place and only the BIGNUM has to be freed.
  const bool ok = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
  BN_free(bn);
  return ok;
}

bool addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context is what lets "hash" and "keyid:always" be computed from the subject's and the
  // issuer's certificates. The subject's public key must therefore be set before this runs.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext stores a copy, so the extension is freed here whether or not adding it worked.
  X509_EXTENSION_free(ext);
  return ok;
}

// A null issuer makes a self-signed certificate; issuerKey must then be the private half of
// subjectKey.
std::optional<X509Ptr> makeCert(EVP_PKEY* subjectKey, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                                bool isCa, const std::string& altNames) {
  X509Ptr cert(X509_new());
  // Version fields count from zero: 2 means X.509 v3, the version that allows extensions.
  if (!cert || X509_set_version(cert.get(), 2) != 1 || !randomSerial(cert.get())) return std::nullopt;
  // Starting an hour in the past accepts clients whose clock runs slightly behind. The end is 24
  // hours from now, so the whole span is 25 hours.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  if (X509_set_pubkey(cert.get(), subjectKey) != 1) return std::nullopt;
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Tessera local"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  if (X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) != 1) return std::nullopt;

  bool ok = true;
  if (isCa) {
    // pathlen:0 lets this authority sign server certificates but no further authority below it.
    ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    ok = ok && addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    ok = ok && addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    ok = ok && addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    ok = ok && addExtension(cert.get(), signer, NID_subject_alt_name, altNames);
  }
  ok = ok && addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (!isCa) ok = ok && addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (!ok) return std::nullopt;
  // Signing comes last because the signature covers all the fields and extensions set above.
  if (X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0) return std::nullopt;
  return cert;
}

bool isIpAddress(const std::string& s) {
  // Sixteen bytes fit the larger IPv6 form; an IPv4 address fills four of them.
  unsigned char buf[16];
  return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

}  // namespace

std::optional<ServerIdentity> makeServerIdentity(const std::vector<std::string>& names, std::string& error) {
  if (names.empty()) {
    error = "no server name for the certificate";
    return std::nullopt;
  }
  PkeyPtr caKey(EVP_EC_gen("P-256"));
  PkeyPtr serverKey(EVP_EC_gen("P-256"));
  if (!caKey || !serverKey) {
    error = "could not make keys";
    return std::nullopt;
  }
  auto ca = makeCert(caKey.get(), "Tessera local reward service authority", nullptr, caKey.get(), true, "");
  if (!ca) {
    error = "could not make the authority certificate";
    return std::nullopt;
  }
  std::string alt;
  for (const auto& n : names) {
    if (!alt.empty()) alt += ',';
    alt += (isIpAddress(n) ? "IP:" : "DNS:") + n;
  }
  auto server = makeCert(serverKey.get(), names.front(), ca->get(), caKey.get(), false, alt);
  if (!server) {
    error = "could not make the server certificate";
    return std::nullopt;
  }
  return ServerIdentity{std::move(*ca), std::move(*server), std::move(serverKey)};
}

std::optional<X509Ptr> readCertificate(const std::string& path, std::string& error) {
  std::unique_ptr<FILE, FileClose> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  X509Ptr cert(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
  if (!cert) {
    error = "no PEM certificate in " + path;
    return std::nullopt;
  }
  return cert;
}

std::optional<PkeyPtr> readPrivateKey(const std::string& path, std::string& error) {
  std::unique_ptr<FILE, FileClose> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  PkeyPtr key(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
  if (!key) {
    error = "no PEM private key in " + path;
    return std::nullopt;
  }
  return key;
}

bool writeCertificate(const X509& cert, const std::string& path, std::string& error) {
  std::unique_ptr<FILE, FileClose> f(std::fopen(path.c_str(), "wb"));
  if (!f || PEM_write_X509(f.get(), const_cast<X509*>(&cert)) != 1) {
    error = "cannot write " + path;
    return false;
  }
  // stdio may still hold the text in its buffer, so a full disk can show up only at this flush.
  if (std::fflush(f.get()) != 0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace tools
