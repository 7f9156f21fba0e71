/*
 * Runs nginx as a child process with a test authority and server certificate made under `dir`, on
 * a loopback port found free just before. Start removes the old log, makes the certificates,
 * writes the configuration, starts the process and polls until a TCP connection is accepted. Stop
 * ends the process, and the destructor calls it. Url and Authority give a client what it needs to
 * reach and trust the server. Seen reads back the access log, whose three-field line format Start
 * sets.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Process.h"
#include "tests/support/WaitFor.h"

namespace test {

// Debian's nginx serving `dir`/www over TLS on 127.0.0.1, with a server certificate from a test
// authority (`dir`/ca.crt, for SSL_CERT_FILE) made for `subjectAltName`, in HTTP/2 or HTTP/1.1
// only. Its access log names each request's connection and protocol.
class TlsNginx {
public:
    static constexpr const char* NGINX = "/usr/sbin/nginx";
    static constexpr const char* OPENSSL = "/usr/bin/openssl";

    // Lets a test skip itself where either program is absent.
    static bool Available() { return std::filesystem::exists(NGINX) && std::filesystem::exists(OPENSSL); }

    explicit TlsNginx(std::filesystem::path dir) : m_dir(std::move(dir)) {}
    ~TlsNginx() { Stop(); }
    TlsNginx(const TlsNginx&) = delete;
    TlsNginx& operator=(const TlsNginx&) = delete;

    // Makes the certificates and starts the server on a free port; true once it accepts.
    bool Start(bool http2, const std::string& subjectAltName = "IP:127.0.0.1") {
        // Stopping first lets a second Start replace a running server; removing the log makes Seen
        // report only this run's requests.
        Stop();
        std::filesystem::remove(m_dir / "access.log");
        if (!MakeCertificates(subjectAltName)) return false;
        m_port = FreePort();
        const std::string d = m_dir.string();
        std::filesystem::create_directories(m_dir / "tmp");
        std::filesystem::create_directories(m_dir / "www");
        // With daemon and master_process off, nginx stays the one process StartProcess returns, so
        // StopProcess ends the server itself. Every temp path points into `dir`, and the log
        // format writes exactly the three whitespace-separated fields that Seen reads.
        std::ofstream(m_dir / "nginx.conf")
            << "daemon off; master_process off; worker_processes 1; pid " << d << "/nginx.pid;\n"
            << "error_log " << d << "/error.log;\n"
            << "events { worker_connections 256; }\n"
            << "http {\n"
            << "  log_format seen '$connection $server_protocol $uri';\n"
            << "  access_log " << d << "/access.log seen;\n"
            << "  client_body_temp_path " << d << "/tmp; proxy_temp_path " << d << "/tmp;\n"
            << "  fastcgi_temp_path " << d << "/tmp; uwsgi_temp_path " << d << "/tmp; scgi_temp_path " << d << "/tmp;\n"
            << "  server {\n"
            << "    listen 127.0.0.1:" << m_port << " ssl" << (http2 ? " http2" : "") << ";\n"
            << "    ssl_certificate " << d << "/server.crt; ssl_certificate_key " << d << "/server.key;\n"
            << "    root " << d << "/www;\n"
            << "  }\n"
            << "}\n";
        m_pid = platform::StartProcess(NGINX, { "-p", d, "-c", d + "/nginx.conf" }, {});
        // A plain TCP connect counts as ready, without any TLS handshake; Start gives up after 10
        // seconds.
        return m_pid > 0 && WaitFor([&] { return Accepts(m_port); }, std::chrono::seconds(10));
    }

    void Stop() {
        if (m_pid > 0) platform::StopProcess(m_pid, 2000);
        // Resetting the pid makes a later Stop, such as the destructor's, do nothing.
        m_pid = -1;
    }

    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(m_port) + "/" + path;
    }
    std::filesystem::path Authority() const { return m_dir / "ca.crt"; }

    // (connection, protocol) of each request the access log holds.
    std::vector<std::pair<std::string, std::string>> Seen() const {
        // A missing log gives an empty list. Requests that share nginx's connection serial came
        // over one reused connection.
        std::ifstream log(m_dir / "access.log");
        std::vector<std::pair<std::string, std::string>> seen;
        std::string connection, protocol, uri;
        while (log >> connection >> protocol >> uri) seen.emplace_back(connection, protocol);
        return seen;
    }

private:
    // Binding port 0 on loopback lets the kernel pick a free port, which getsockname reads back.
    // The socket is closed so nginx can bind that port. The answer is 0 when either call fails.
    static int FreePort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        close(fd);
        return port;
    }

    // True only when something listens on the loopback port and completes the connect.
    static bool Accepts(int port) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return connected;
    }

    // The output is discarded; true only when the shell exits with status 0.
    static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    // EC keys: quick to make.
    bool MakeCertificates(const std::string& subjectAltName) const {
        // `d` opens a single-quoted path, and each use closes the quote after the file name, so a
        // directory with spaces stays one shell word.
        const std::string d = "'" + m_dir.string() + "/";
        const std::string key = std::string(OPENSSL) + " req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        std::ofstream(m_dir / "server.ext") << "subjectAltName=" << subjectAltName << "\n";
        // There are three steps, and && stops at the first failure. First a self-signed authority
        // allowed to sign certificates is made, then a server key and signing request, and then
        // the authority signs the request with the subjectAltName written to server.ext.
        return Run(key + "-x509 -days 2 -subj /CN=tlv-test-authority -keyout " + d + "ca.key' -out " + d +
                   "ca.crt' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign") &&
               Run(key + "-subj /CN=tlv-test-host -keyout " + d + "server.key' -out " + d + "server.csr'") &&
               Run(std::string(OPENSSL) + " x509 -req -days 2 -in " + d + "server.csr' -CA " + d + "ca.crt' -CAkey " +
                   d + "ca.key' -CAcreateserial -out " + d + "server.crt' -extfile " + d + "server.ext'");
    }

    std::filesystem::path m_dir;
    // 0 until Start picks a port.
    int m_port { 0 };
    // -1 whenever no server is running.
    int m_pid { -1 };
};

}  // namespace test
