/*
 * Builds a throwaway certificate authority with OpenSSL and signs server certificates with its
 * key. The constructor makes the key and the self-signed root, which stay in memory because Issue
 * needs both for each certificate. A certificate gets its names, dates and extensions first and
 * its signature last, since the signature covers them.
 */
#include "online/support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <stdexcept>

namespace online::testing {
namespace {

EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("cannot make a test key");
    return key;
}

// The context names issuer and subject so that computed values work: "hash" is derived from the
// subject's public key and "keyid:always" from the issuer's key identifier. X509_add_ext stores a
// copy, so the extension is freed here.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// The caller owns the result and must still set the issuer and sign it.
X509* NewCert(EVP_PKEY* key, const std::string& cn, long notBeforeDays, long notAfterDays) {
    static long serial = 1;
    X509* cert = X509_new();
    // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    // A counter plus a random multiple of 100: a first certificate with a random value of 7004321
    // gets 2 + 4321 * 100 = 432102.
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial + std::random_device{}() % 100000 * 100);
    // Days become seconds relative to now, so -1 is 86400 seconds ago; two negative values give an
    // expired certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert), notBeforeDays * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), notAfterDays * 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()),
                               -1, -1, 0);
    return cert;
}

void WritePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        throw std::runtime_error("cannot write a test certificate");
    if (cert)
        PEM_write_X509(f, cert);
    if (key)
        PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
}

}  // namespace

struct TestCertificates::Impl {
    EVP_PKEY* caKey = nullptr;
    X509* caCert = nullptr;
};

TestCertificates::TestCertificates() : impl_(new Impl) {
    dir_ = std::filesystem::temp_directory_path() /
           ("quillory-certs-" + std::to_string(std::random_device{}()) + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    impl_->caKey = NewKey();
    impl_->caCert = NewCert(impl_->caKey, "Quillory Test Authority", -1, 30);
    // Issuer equal to subject makes this a self-signed root.
    X509_set_issuer_name(impl_->caCert, X509_get_subject_name(impl_->caCert));
    AddExtension(impl_->caCert, impl_->caCert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(impl_->caCert, impl_->caCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Needed on the root before Issue runs, because issued certificates copy this identifier as
    // their authority's.
    AddExtension(impl_->caCert, impl_->caCert, NID_subject_key_identifier, "hash");
    X509_sign(impl_->caCert, impl_->caKey, EVP_sha256());
    caFile_ = (dir_ / "ca.pem").string();
    WritePem(caFile_, impl_->caCert, nullptr);
}

TestCertificates::~TestCertificates() {
    X509_free(impl_->caCert);
    EVP_PKEY_free(impl_->caKey);
    delete impl_;
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

TlsFiles TestCertificates::Issue(const std::string& name, const std::string& dnsName, long notBeforeDays,
                                 long notAfterDays) {
    EVP_PKEY* key = NewKey();
    X509* cert = NewCert(key, dnsName, notBeforeDays, notAfterDays);
    X509_set_issuer_name(cert, X509_get_subject_name(impl_->caCert));
    AddExtension(cert, impl_->caCert, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert, impl_->caCert, NID_ext_key_usage, "serverAuth");
    AddExtension(cert, impl_->caCert, NID_authority_key_identifier, "keyid:always");
    // Clients match the host name against this entry, for example "DNS:localhost".
    AddExtension(cert, impl_->caCert, NID_subject_alt_name, ("DNS:" + dnsName).c_str());
    X509_sign(cert, impl_->caKey, EVP_sha256());
    // A name of "a" gives a-cert.pem and a-key.pem; issuing the same name again overwrites both
    // files.
    TlsFiles files{(dir_ / (name + "-cert.pem")).string(), (dir_ / (name + "-key.pem")).string()};
    WritePem(files.certificatePem, cert, nullptr);
    WritePem(files.keyPem, nullptr, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    return files;
}

}  // namespace online::testing
