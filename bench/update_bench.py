#!/usr/bin/env python3
"""Update-run benchmark: the engine against curl, both fetching one resource set from nginx.

    python3 bench/update_bench.py [--build DIR] [--work DIR] [--rounds N] [--files N]
                                  [--baseline UPDATE_RUN] [--demo]
    python3 bench/update_bench.py --link PROFILE[,PROFILE...] [--seconds S] [--rounds N]   (root)

Generates a resource set (small files of 1 to 200 KB plus files of 1, 10 and 50 MB, both
manifests), serves it with Debian's nginx on 127.0.0.1 (one worker, access log off, keep-alive
on), then measures in the same run, alternating the contenders round by round:

  (a) a full update run from an empty cache to phase 3 (tools/update_run)
  (b) curl --parallel --parallel-max 10 fetching the same URLs into files
  (b') (b) followed by md5sum over the files it fetched: the engine records the MD5 of every file
       it stores, so this is what the same work costs with the standard tools
  (c) an update run where nothing changed
  (d) the engine's peak resident memory during (a)
  (e) TCP connections opened during one run of (a) (TcpActiveOpens of /proc/net/snmp)
  (a') the same as (a) with connection reuse turned off (update_run --no-reuse)
  (f) the repair of the whole cache (update_run --repair: every stored file hashed against the
      index of commits) against md5sum over the same files
  (c') with --baseline, (c) by another build's update_run (one made before the run-start check
      of stored files), alternating with (c) in the same rounds, each on a cache of its own
  (g) with --demo, the repair of the demo operator's cache (tools/opsim --demo) against md5sum

Prints the medians and the ratios. Nothing here runs in CI.

With --link, the same tree scaled so that its bytes take S seconds (60) at the profile's rate is
served by nginx inside a link of bench/link.py (a network namespace, every packet delayed by half
the round trip each way, the rate limited by tbf), twice: HTTP/2 over TLS with a certificate of a
test authority made for the run (both contenders check it: SSL_CERT_FILE for the engine, --cacert
for curl) and HTTP/1.1 in clear text. For each, the engine and curl (--parallel-max 10) fetch the
whole tree, then the engine runs three times with nothing changed. Each figure is given against
the byte floor of the same run: the tree's bytes over the rate plus two round trips.
"""
import argparse
import hashlib
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

from benchrun import ROOT, end, free_port, start_demo_operator, start_nginx, write_nginx_conf


def tcp_active_opens():
    with open("/proc/net/snmp") as f:
        lines = [l.split() for l in f if l.startswith("Tcp:")]
    return int(lines[1][lines[0].index("ActiveOpens")])


def generate(work, count, scale=1.0):
    """Lays out remote/220_9/ with the files and both manifests; returns the remote paths. `scale`
    shrinks or grows the three large files with the count of small ones."""
    rng = random.Random(2026)
    remote = os.path.join(work, "remote", "220_9")
    shutil.rmtree(os.path.join(work, "remote"), ignore_errors=True)
    files, fv_entries, res_entries = [], [], []
    count = max(1, int(count * scale))
    sizes = [rng.randint(1024, 200 * 1024) for _ in range(count)] + [
        max(1024, int(size * scale)) for size in (1 << 20, 10 << 20, 50 << 20)]
    for i, size in enumerate(sizes):
        body = rng.randbytes(size) if size < (1 << 20) else os.urandom(size)
        folder = "assets/d%02d/" % (i % 40)
        ext = ("swf", "png", "tlvc")[i % 3]
        name = folder + "f%05d.%s" % (i, ext)
        if i % 10 == 9 and size < (1 << 20):
            # a Res entry: fetched under its plain name, stored under its version
            version = str(1 + i % 7)
            res_entries.append('<f name="%s" version="%s"/>' % (name, version))
            remote_path = name
        else:
            md5 = hashlib.md5(body).hexdigest()[:8]
            fv_entries.append('<f name="%s" md5="%s" version="1"/>' % (name, md5))
            remote_path = folder + md5 + "_" + os.path.basename(name)
        path = os.path.join(remote, remote_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(body)
        files.append(remote_path)
    os.makedirs(os.path.join(remote, "config/simplified"), exist_ok=True)
    with open(os.path.join(remote, "config/FileVersion.xml"), "w") as f:
        f.write("<files>\n" + "\n".join(fv_entries) + "\n</files>\n")
    with open(os.path.join(remote, "config/simplified/Res.xml"), "w") as f:
        f.write("<files>\n" + "\n".join(res_entries) + "\n</files>\n")
    return files + ["config/FileVersion.xml", "config/simplified/Res.xml"], max(sizes)


def timed(cmd, **kw):
    start = time.perf_counter()
    result = subprocess.run(cmd, stdout=subprocess.DEVNULL, **kw)
    return time.perf_counter() - start, result.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--work", default="/tmp/tlv-update-bench")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--files", type=int, default=5000)
    parser.add_argument("--baseline", help="another build's update_run, for (c')")
    parser.add_argument("--demo", action="store_true", help="also time the repair of the demo's cache (g)")
    parser.add_argument("--link", help="run over a link of these profiles (comma-separated; bench/link.py)")
    parser.add_argument("--seconds", type=float, default=60,
                        help="with --link: size the tree so that its bytes take this long at the rate")
    args = parser.parse_args()
    if args.link:
        return link_main(args)

    update_run = os.path.join(args.build, "tools", "update_run")
    if not os.path.exists(update_run):
        update_run = os.path.join(args.build, "bin", "update_run")
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    os.chmod(work, 0o755)
    print("generating %d files ..." % (args.files + 3), flush=True)
    paths, largest = generate(work, args.files)
    port = free_port()
    nginx = start_nginx(os.path.join(work, "nginx"), os.path.join(work, "remote"), port, [
        "tcp_nopush on;", "keepalive_requests 100000;",
        "types { application/octet-stream swf png tlvc; text/xml xml; }"])
    base = "http://127.0.0.1:%d/220_9/" % port

    program = os.path.join(work, "prog")
    os.makedirs(program, exist_ok=True)
    with open(os.path.join(program, "urls.config"), "w") as f:
        f.write("[URLS]\nresourceurl=%s\n" % base)
    curl_config = os.path.join(work, "curl.txt")
    curl_out = os.path.join(work, "curlout")
    with open(curl_config, "w") as f:
        for i, p in enumerate(paths):
            f.write('url = "%s%s?v=1"\noutput = "%s/%d"\n' % (base, p, curl_out, i))

    def engine(extra=()):
        shutil.rmtree(os.path.join(program, "update"), ignore_errors=True)
        return timed([update_run, program, *extra])

    def curl():
        shutil.rmtree(curl_out, ignore_errors=True)
        os.makedirs(curl_out)
        return timed(["curl", "--parallel", "--parallel-max", "10", "--silent", "--fail",
                      "--noproxy", "*", "--config", curl_config], stderr=subprocess.DEVNULL)

    baseline_program = os.path.join(work, "prog-baseline")
    if args.baseline:
        shutil.rmtree(baseline_program, ignore_errors=True)
        os.makedirs(baseline_program)
        shutil.copy(os.path.join(program, "urls.config"), baseline_program)

    try:
        engine()  # warm the page cache and nginx
        curl()
        if args.baseline:
            timed([args.baseline, baseline_program])  # its own full cache, kept for its unchanged runs
        a, b, b_md5, a_no_reuse, c, c_base = [], [], [], [], [], []
        for r in range(args.rounds):
            t, rc = engine()
            if rc != 0:
                sys.exit("update_run failed (%d)" % rc)
            a.append(t)
            t, rc = curl()
            if rc != 0:
                sys.exit("curl failed (%d)" % rc)
            b.append(t)
            b_md5.append(t + md5sum_ms([os.path.join(curl_out, f) for f in os.listdir(curl_out)]) / 1000)
            c.append(timed([update_run, program])[0])
            if args.baseline:
                c_base.append(timed([args.baseline, baseline_program])[0])
            a_no_reuse.append(engine(["--no-reuse"])[0])
            print("round %d: engine %.2fs curl %.2fs unchanged %.0fms%s no-reuse %.2fs"
                  % (r + 1, a[-1], b[-1], c[-1] * 1000,
                     " (baseline %.0fms)" % (c_base[-1] * 1000) if c_base else "", a_no_reuse[-1]), flush=True)

        # (f): a full cache, then its repair against md5sum over the same files, alternating.
        engine()
        cached = [os.path.join(dp, f) for dp, _, fs in os.walk(os.path.join(program, "update")) for f in fs]
        repair, md5 = [], []
        for _ in range(args.rounds):
            repair.append(repair_ms(update_run, program))
            md5.append(md5sum_ms(cached))

        shutil.rmtree(os.path.join(program, "update"), ignore_errors=True)
        opens_before = tcp_active_opens()
        rss = subprocess.run(["/usr/bin/time", "-f", "%M", update_run, program],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        opens = tcp_active_opens() - opens_before
        peak_kb = int(rss.stderr.strip().splitlines()[-1])
        shutil.rmtree(os.path.join(program, "update"), ignore_errors=True)
        opens_before = tcp_active_opens()
        subprocess.run([update_run, program, "--no-reuse"], stdout=subprocess.DEVNULL)
        opens_no_reuse = tcp_active_opens() - opens_before
    finally:
        end(nginx)

    demo = demo_repair(update_run, args.build, work, args.rounds) if args.demo else None

    ma, mb, mc, mn = (statistics.median(x) for x in (a, b, c, a_no_reuse))
    print()
    print("files: %d (%.0f MB), largest %.0f MB" % (len(paths), sum(
        os.path.getsize(os.path.join(work, "remote", "220_9", p)) for p in paths) / 1e6, largest / 1e6))
    print("(a) engine, empty cache:       %.2f s (median of %d)" % (ma, args.rounds))
    print("(b) curl --parallel-max 10:    %.2f s" % mb)
    print("    (a)/(b) ratio:             %.2f" % (ma / mb))
    mbm = statistics.median(b_md5)
    print("(b') curl, then md5sum:        %.2f s; (a)/(b') = %.2f   (target <= 1.0)" % (mbm, ma / mbm))
    print("(c) engine, nothing changed:   %.0f ms" % (mc * 1000))
    print("(d) engine peak RSS:           %.0f MB = %.2f x largest file (target <= 2 x largest + 50 MB = %.0f MB)"
          % (peak_kb / 1024, peak_kb * 1024 / largest, (2 * largest) / (1 << 20) + 50))
    print("(e) TCP connections opened:    %d (without reuse: %d)" % (opens, opens_no_reuse))
    print("    engine without reuse:      %.2f s, %.2f of curl" % (mn, mn / mb))
    if c_base:
        mcb = statistics.median(c_base)
        print("(c') baseline, nothing changed: %.0f ms; (c)/(c') = %.2f   (target <= 1.2)"
              % (mcb * 1000, mc / mcb))
    mr, mm = statistics.median(repair), statistics.median(md5)
    print("(f) repair of %d files:       %.0f ms; md5sum %.0f ms; ratio %.2f"
          % (len(cached), mr, mm, mr / mm))
    if demo:
        print("(g) repair of the demo's %d files: %.1f ms; md5sum %.1f ms; ratio %.2f   (target <= 2 s)"
              % demo)


def run_ms(argv, **kw):
    """The run's own time, as update_run prints it (its process's start and end left out)."""
    out = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, **kw).stderr
    for line in out.splitlines():
        if line.startswith("run took"):
            return float(line.split()[2])
    sys.exit("update_run printed no run line")


# ---- over a link ---------------------------------------------------------------------------

TLS_PORT, PLAIN_PORT = 8443, 8080


def make_certificates(folder, address):
    """A test authority and a server certificate it signed for `address`; returns the authority's
    file. Both contenders check the server against it."""
    os.makedirs(folder, exist_ok=True)
    key = ["openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run = lambda argv: subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    path = lambda name: os.path.join(folder, name)
    with open(path("server.ext"), "w") as f:
        f.write("subjectAltName=IP:%s\n" % address)
    run(key + ["-x509", "-days", "2", "-subj", "/CN=tlv-bench-authority", "-keyout", path("ca.key"),
               "-out", path("ca.crt"), "-addext", "basicConstraints=critical,CA:TRUE",
               "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
    run(key + ["-subj", "/CN=tlv-bench-host", "-keyout", path("server.key"), "-out", path("server.csr")])
    run(["openssl", "x509", "-req", "-days", "2", "-in", path("server.csr"), "-CA", path("ca.crt"),
         "-CAkey", path("ca.key"), "-CAcreateserial", "-out", path("server.crt"), "-extfile", path("server.ext")])
    return path("ca.crt")


def start_link_nginx(link, folder, root, certificates):
    """nginx inside the link's namespace: HTTP/2 over TLS and HTTP/1.1 in clear text, both serving
    `root`. (The engine speaks HTTP/1.1 to a clear-text host, so HTTP/2 in clear text has no
    contender here.)"""
    conf = write_nginx_conf(folder, ["%d ssl http2" % TLS_PORT, str(PLAIN_PORT)], root, [
        "tcp_nopush on;", "keepalive_requests 100000;", "http2_max_concurrent_streams 128;",
        "types { application/octet-stream swf png tlvc; text/xml xml; }", "ssl_protocols TLSv1.2 TLSv1.3;",
        "ssl_certificate %s/server.crt;" % certificates, "ssl_certificate_key %s/server.key;" % certificates])
    process = link.popen(["nginx", "-c", conf, "-p", folder], stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while link.run(["curl", "-s", "-o", "/dev/null", "http://127.0.0.1:%d/" % PLAIN_PORT]).returncode != 0:
        if time.monotonic() > deadline:
            process.kill()
            sys.exit("nginx did not start in the link; see %s/error.log" % folder)
        time.sleep(0.1)
    return process


def link_profile(args, update_run, name):
    from link import Link, PROFILES
    rtt_ms, rate_mbit = PROFILES[name]
    if not rate_mbit:
        sys.exit("profile %s has no rate to size a tree by" % name)
    work = os.path.join(os.path.abspath(args.work), "link-" + name)
    os.makedirs(work, exist_ok=True)
    os.chmod(work, 0o755)
    scale = rate_mbit * 1e6 / 8 * args.seconds / 575e6
    print("[%s] %d ms, %d Mbit/s: generating a tree of about %.0f MB ..."
          % (name, rtt_ms, rate_mbit, rate_mbit / 8 * args.seconds), flush=True)
    paths, _ = generate(work, args.files, scale)
    remote = os.path.join(work, "remote")
    total = sum(os.path.getsize(os.path.join(remote, "220_9", p)) for p in paths)
    rtt = rtt_ms / 1000
    floor = total * 8 / (rate_mbit * 1e6) + 2 * rtt

    results = {}
    with Link(name) as link:
        authority = make_certificates(os.path.join(work, "tls"), link.client_address)
        nginx = start_link_nginx(link, os.path.join(work, "nginx"), remote, os.path.join(work, "tls"))
        try:
            schemes = {"https": "https://%s:%d/220_9/" % (link.client_address, TLS_PORT),
                       "http": "http://%s:%d/220_9/" % (link.client_address, PLAIN_PORT)}
            env = dict(os.environ, SSL_CERT_FILE=authority)
            for scheme, base in schemes.items():
                program = os.path.join(work, "prog-" + scheme)
                os.makedirs(program, exist_ok=True)
                with open(os.path.join(program, "urls.config"), "w") as f:
                    f.write("[URLS]\nresourceurl=%s\n" % base)
                curl_config = os.path.join(work, "curl-%s.txt" % scheme)
                curl_out = os.path.join(work, "curlout")
                with open(curl_config, "w") as f:
                    for i, p in enumerate(paths):
                        f.write('url = "%s%s?v=1"\noutput = "%s/%d"\n' % (base, p, curl_out, i))

                def engine():
                    shutil.rmtree(os.path.join(program, "update"), ignore_errors=True)
                    return timed([*link.prefix, update_run, program], env=env)

                def curl(extra=()):
                    shutil.rmtree(curl_out, ignore_errors=True)
                    os.makedirs(curl_out)
                    return timed([*link.prefix, "curl", "--parallel", "--parallel-max", "10", "--silent",
                                  "--fail", "--noproxy", "*", "--cacert", authority, *extra,
                                  "--config", curl_config], stderr=subprocess.DEVNULL)

                a, b, c, c_run = [], [], [], []
                for r in range(args.rounds):
                    t, rc = engine()
                    if rc != 0:
                        sys.exit("[%s] update_run failed over %s (%d)" % (name, scheme, rc))
                    a.append(t)
                    t, rc = curl()
                    if rc != 0:
                        sys.exit("[%s] curl failed over %s (%d)" % (name, scheme, rc))
                    b.append(t)
                    for _ in range(3):
                        c.append(timed([*link.prefix, update_run, program], env=env)[0])
                        c_run.append(run_ms([*link.prefix, update_run, program], env=env) / 1000)
                    print("[%s] %s round %d: engine %.2fs curl %.2fs unchanged %.0f ms"
                          % (name, scheme, r + 1, a[-1], b[-1], statistics.median(c[-3:]) * 1000), flush=True)
                results[scheme] = (statistics.median(a), statistics.median(b), statistics.median(c),
                                   statistics.median(c_run))
        finally:
            end(nginx)

    print()
    print("[%s] %d ms round trip, %d Mbit/s; %d files, %.1f MB; byte floor %.2f s "
          "(bytes over the rate plus two round trips)" % (name, rtt_ms, rate_mbit, len(paths), total / 1e6, floor))
    for scheme in ("https", "http"):
        ma, mb, mc, mr = results[scheme]
        label = "HTTP/2 over TLS" if scheme == "https" else "HTTP/1.1"
        print("  %-16s engine %6.2f s = %.2f x floor   curl %6.2f s = %.2f x floor   engine/curl %.2f"
              % (label, ma, ma / floor, mb, mb / floor, ma / mb))
        print("  %-16s unchanged run %4.0f ms = %.1f round trips (target <= 2 round trips + 20 ms = %.0f ms);"
              " the process %4.0f ms" % ("", mr * 1000, mr / rtt, (2 * rtt + 0.02) * 1000, mc * 1000))
    ma, mb, _, _ = results["https"]
    print("  targets (HTTP/2 over TLS): engine <= 1.10 x floor: %s (%.2f); engine <= 0.9 x curl: %s (%.2f)"
          % ("met" if ma <= 1.10 * floor else "NOT met", ma / floor, "met" if ma <= 0.9 * mb else "NOT met", ma / mb))
    return results


def link_main(args):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    update_run = os.path.join(args.build, "bin", "update_run")
    if not os.path.exists(update_run):
        sys.exit("needs a build with update_run")
    for name in args.link.split(","):
        link_profile(args, update_run, name.strip())


def repair_ms(update_run, program):
    """The repair's own time, as update_run --repair prints it."""
    out = subprocess.run([update_run, program, "--repair"], stdout=subprocess.PIPE, text=True).stdout
    for line in out.splitlines():
        if line.startswith("repair checked"):
            return float(line.split()[-2])
    sys.exit("update_run --repair printed no repair line")


def md5sum_ms(files):
    start = time.perf_counter()
    for i in range(0, len(files), 2000):
        subprocess.run(["md5sum", *files[i:i + 2000]], stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000


def demo_repair(update_run, build, work, rounds):
    """(g): the demo operator's resources fetched into a cache of their own, then repaired."""
    program = os.path.join(work, "prog-demo")
    shutil.rmtree(program, ignore_errors=True)
    os.makedirs(program)
    operator, _ = start_demo_operator(build, os.path.join(program, "urls.config"), os.path.join(work, "demo.port"))
    try:
        if subprocess.run([update_run, program], stdout=subprocess.DEVNULL).returncode != 0:
            sys.exit("update_run failed on the demo's resources")
        cached = [os.path.join(dp, f) for dp, _, fs in os.walk(os.path.join(program, "update")) for f in fs]
        repair, md5 = [], []
        for _ in range(rounds):
            repair.append(repair_ms(update_run, program))
            md5.append(md5sum_ms(cached))
        return len(cached), statistics.median(repair), statistics.median(md5), statistics.median(repair) / statistics.median(md5)
    finally:
        end(operator)


if __name__ == "__main__":
    main()
