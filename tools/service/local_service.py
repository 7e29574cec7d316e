#!/usr/bin/env python3
"""The local service: web, content and file server on loopback.

Stands in for the service's three servers so that the programs run and are tested on one
machine:

- web server (plain HTTP): the school-name request, the save and print counters and the
  book upload;
- content server (HTTPS, with a certificate from a test CA made at start): the files of
  the content folder, laid out as the server paths ("/websvr/contents/common/...");
- file server (plain HTTP): the same content folder ("/contents/1/qr_code/...").

Everything the service keeps goes into the state folder:

  tls/ca.pem              the test CA's certificate (give it to the client as CA bundle)
  ports.json              {"web": p, "content": p, "file": p, "ca_bundle": path}
  requests/NNNN-S.head    every request as received: request line and header lines
  requests/NNNN-S.body    its body bytes (S is web, content or file)
  counters.json           save and print counts per book code
  uploads/CODE.bundle     the file of each upload, by book code
  faults.json             fault switches, read again for every request (see below)

faults.json holds a list of rules; the first rule whose server matches and whose "path"
(optional) occurs in the request path applies:

  [{"server": "content", "path": "-exam.zip", "fault": "cut_body"}]

Faults of the content and file servers: short_page (200 with a body under 1024 bytes),
no_length (no Content-Length header), not_found (404), cut_body (the body stops half way
and the connection closes), stall_head (nothing is answered for a minute), stall_body (half
the body, then nothing for a minute), wrong_password (an archive made with another
password), redirect_loop (a redirect to the same path, for ever). Faults of the web
server: upload_empty (the upload is answered with an empty body), upload_no
({"result":"NO"}), upload_answer (the upload is answered with the rule's "answer" text as
it stands, e.g. "OK"), upload_slow (the upload's body is read slowly, over the rule's
"seconds", 5 by default; while it is read, upload_read in the state folder holds the number
of body bytes read so far), upload_drop (half the upload's body is read, then the
connection is reset), school_no (the school-name answer has "result" "NO"), stall_head.

School names come from schools.json in the content folder when present:
{"7": {"school_name": "...", "school_logo": "..."}}; any other college gets a default name.
Only the Python standard library and the openssl and zip command-line programs are used.
"""

import argparse
import http.server
import json
import os
import re
import shutil
import signal
import socket
import socketserver
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import urllib.parse

ANSWER_START = "SERVER_RET = OK<BR>"
ANSWER_END = "<END_DATA>"
SCHOOL_PATH = "/servlet/controller.admin.system.college.CollegeSearchServlet"
CENTER_PATH = "/servlet/controller.VELMORAcenter.VELMORACenterServlet"
MAX_BODY = 512 * 1024 * 1024
STALL_SECONDS = 60
# A slowly read upload goes in pieces of this size through a receive buffer of this size.
SLOW_PIECE = 4096
WEB_RECEIVE_BUFFER = 16384
WEB_SEGMENT_SIZE = 1024
DEFAULT_SCHOOL = {"school_name": "벨모라 고등학교", "school_logo": ""}
WRONG_PASSWORD = "not-the-archive-password"

stop_event = threading.Event()


class ServiceState:
    def __init__(self, content_root, state_root):
        self.content_root = os.path.realpath(content_root)
        self.state_root = os.path.realpath(state_root)
        self.lock = threading.Lock()
        self.sequence = 0
        for name in ("requests", "uploads", "tls"):
            os.makedirs(os.path.join(self.state_root, name), exist_ok=True)

    def path(self, *parts):
        return os.path.join(self.state_root, *parts)

    def note_upload_read(self, received):
        """How much of a slowly read upload's body has been read, for the tests that follow
        the client's progress against it."""
        path = self.path("upload_read")
        partial = "%s.%d.tmp" % (path, threading.get_ident())
        with open(partial, "w") as progress_file:
            progress_file.write(str(received))
        os.replace(partial, path)

    def record(self, server, head, body):
        with self.lock:
            self.sequence += 1
            stem = self.path("requests", "%04d-%s" % (self.sequence, server))
        with open(stem + ".body", "wb") as body_file:
            body_file.write(body)
        # The head goes last and by rename: a reader that sees it also sees the body.
        with open(stem + ".head.tmp", "wb") as head_file:
            head_file.write(head)
        os.replace(stem + ".head.tmp", stem + ".head")

    def fault(self, server, path):
        """The first rule that applies to the request (a dict), or an empty one."""
        try:
            with open(self.path("faults.json"), "rb") as rules_file:
                rules = json.load(rules_file)
        except (OSError, ValueError):
            return {}
        for rule in rules if isinstance(rules, list) else []:
            if not isinstance(rule, dict) or rule.get("server") != server:
                continue
            if rule.get("path") and rule["path"] not in path:
                continue
            return rule
        return {}

    def count(self, kind, book_code):
        with self.lock:
            counters_path = self.path("counters.json")
            try:
                with open(counters_path, "r", encoding="utf-8") as counters_file:
                    counters = json.load(counters_file)
            except (OSError, ValueError):
                counters = {}
            per_book = counters.setdefault(kind, {})
            per_book[book_code] = per_book.get(book_code, 0) + 1
            with open(counters_path + ".tmp", "w", encoding="utf-8") as counters_file:
                json.dump(counters, counters_file, ensure_ascii=False)
            os.replace(counters_path + ".tmp", counters_path)

    def school(self, clg_no):
        try:
            with open(os.path.join(self.content_root, "schools.json"), "rb") as schools_file:
                schools = json.load(schools_file)
            if clg_no in schools:
                return schools[clg_no]
        except (OSError, ValueError):
            pass
        return DEFAULT_SCHOOL


def safe_name(text):
    """One file name made of the text's harmless characters."""
    name = re.sub(r"[^A-Za-z0-9._-]", "_", text).strip(".")
    return name or "unnamed"


class ServiceHandler(http.server.BaseHTTPRequestHandler):
    server_version = "LocalService/1.0"
    # Answers are HTTP/1.0: every connection closes after one answer.
    protocol_version = "HTTP/1.0"
    server_name = "web"

    def setup(self):
        context = getattr(self.server, "tls_context", None)
        self.request.settimeout(30)
        if context is not None:
            self.request = context.wrap_socket(self.request, server_side=True)
        super().setup()

    def handle(self):
        try:
            super().handle()
        except (ssl.SSLError, ConnectionError, TimeoutError, OSError):
            pass

    def log_message(self, format, *args):
        if self.server.state_verbose:
            sys.stderr.write("%s %s\n" % (self.server_name_label, format % args))

    # Reading and recording the request.

    def read_body(self, seconds=0):
        """The body; spread over that many seconds when asked, in small pieces through a
        small receive buffer, so that the client sends at the pace the body is read."""
        length_text = self.headers.get("Content-Length")
        if length_text is None:
            return b""
        length = int(length_text)
        if length < 0 or length > MAX_BODY:
            raise ValueError("body too large")
        piece = 65536
        pause = 0
        if seconds > 0:
            self.request.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, SLOW_PIECE)
            piece = SLOW_PIECE
            pause = min(seconds / max(1, length // piece), 1.0)
        chunks = []
        received = 0
        while length > 0:
            chunk = self.rfile.read(min(length, piece))
            if not chunk:
                break
            chunks.append(chunk)
            length -= len(chunk)
            received += len(chunk)
            if seconds > 0:
                self.server.state.note_upload_read(received)
            if pause and stop_event.wait(pause):
                break
        return b"".join(chunks)

    def take_request(self):
        """The body and the fault rule that applies to the request."""
        rule = self.server.state.fault(self.server.name_label, self.path)
        seconds = 0
        if rule.get("fault") == "upload_slow":
            try:
                seconds = min(max(float(rule.get("seconds", 5)), 0.0), 120.0)
            except (TypeError, ValueError):
                seconds = 5.0
        if rule.get("fault") == "upload_drop":
            # The server goes away half way through the body: the connection is reset.
            self.rfile.read(min(int(self.headers.get("Content-Length") or 0), MAX_BODY) // 2)
            self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            raise ConnectionResetError("the upload is dropped half way")
        body = self.read_body(seconds)
        head = self.raw_requestline
        for name, value in self.headers.items():
            head += ("%s: %s\r\n" % (name, value)).encode("latin-1", "replace")
        self.server.state.record(self.server.name_label, head, body)
        return body, rule

    # Answers.

    def answer(self, status, body, content_type="text/html", length=True):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def short_page(self, status):
        self.answer(status, b"<html><body>%d</body></html>" % status)

    def stall(self):
        stop_event.wait(STALL_SECONDS)

    # Web server.

    def do_web(self):
        body, rule = self.take_request()
        fault = rule.get("fault")
        if fault == "stall_head":
            return self.stall()
        path, _, query = self.path.partition("?")
        command = urllib.parse.parse_qs(query).get("reqCmd", [""])[0]
        if path == CENTER_PATH and command == "UploadWorBookFile":
            return self.upload(body, rule)
        # Form bodies are short; an upload's body is never read as a form.
        fields = urllib.parse.parse_qs(body[:65536].decode("utf-8", "replace"), keep_blank_values=True)
        if path == SCHOOL_PATH and command == "GetCollegeName":
            clg_no = fields.get("clg_no", [""])[0]
            result = "NO" if fault == "school_no" else "OK"
            answer = dict(self.server.state.school(clg_no))
            answer["result"] = result
            text = ANSWER_START + json.dumps(answer, ensure_ascii=False) + ANSWER_END
            return self.answer(200, text.encode("utf-8"))
        if path == CENTER_PATH and command in ("UpdateSaveCount", "UpdatePrintCount"):
            kind = "save" if command == "UpdateSaveCount" else "print"
            self.server.state.count(kind, fields.get("book_code", [""])[0])
            return self.answer(200, (ANSWER_START + "OK" + ANSWER_END).encode("utf-8"))
        return self.short_page(404)

    def upload(self, body, rule):
        fault = rule.get("fault")
        match = re.search(r"boundary=([^;\s]+)", self.headers.get("Content-Type", ""))
        if not match:
            return self.short_page(400)
        fields, file_bytes = parse_multipart(body, match.group(1).encode("latin-1"))
        if file_bytes is not None:
            name = safe_name(fields.get("book_code", "")) + ".bundle"
            with open(self.server.state.path("uploads", name), "wb") as bundle:
                bundle.write(file_bytes)
        if fault == "upload_empty":
            return self.answer(200, b"")
        if fault == "upload_answer":
            return self.answer(200, str(rule.get("answer", "")).encode("utf-8"), "text/plain")
        result = "NO" if fault == "upload_no" or file_bytes is None else "OK"
        return self.answer(200, json.dumps({"result": result}).encode("utf-8"), "application/json")

    # Content and file servers.

    def do_files(self):
        _, rule = self.take_request()
        fault = rule.get("fault")
        if fault == "stall_head":
            return self.stall()
        if fault == "not_found":
            return self.short_page(404)
        if fault == "redirect_loop":
            self.send_response(302)
            self.send_header("Location", self.path)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        if fault == "short_page":
            return self.short_page(200)
        if fault == "wrong_password":
            return self.answer(200, wrong_password_archive(), "application/zip")
        data = self.read_content_file()
        if data is None:
            return self.short_page(404)
        if fault == "no_length":
            return self.answer(200, data, "application/octet-stream", length=False)
        if fault in ("cut_body", "stall_body"):
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            if fault == "stall_body":
                self.stall()
            self.close_connection = True
            return None
        return self.answer(200, data, "application/octet-stream")

    def read_content_file(self):
        raw = urllib.parse.unquote_to_bytes(self.path.partition("?")[0])
        parts = [part for part in raw.split(b"/") if part]
        if any(part in (b".", b"..") or b"\\" in part or b"\0" in part for part in parts):
            return None
        full = os.path.join(os.fsencode(self.server.state.content_root), *parts) if parts else b""
        real = os.path.realpath(full) if full else b""
        root = os.fsencode(self.server.state.content_root)
        if not real.startswith(root + b"/") or not os.path.isfile(real):
            return None
        with open(real, "rb") as content:
            return content.read()

    def do_GET(self):
        return self.do_web() if self.server.name_label == "web" else self.do_files()

    do_POST = do_GET


def parse_multipart(body, boundary):
    """The text fields and the file's bytes of a multipart body (None when no file)."""
    fields = {}
    file_bytes = None
    for part in body.split(b"--" + boundary):
        if part in (b"", b"--\r\n", b"--") or b"\r\n\r\n" not in part:
            continue
        head, _, content = part.partition(b"\r\n\r\n")
        if content.endswith(b"\r\n"):
            content = content[:-2]
        disposition = head.decode("latin-1")
        name = re.search(r'name="([^"]*)"', disposition)
        if 'filename="' in disposition:
            file_bytes = content
        elif name:
            fields[name.group(1)] = content.decode("utf-8", "replace")
    return fields, file_bytes


def wrong_password_archive():
    folder = tempfile.mkdtemp(prefix="wrong-password-")
    try:
        with open(os.path.join(folder, "item.hwp"), "wb") as item:
            item.write(os.urandom(4096))
        subprocess.run(["zip", "-q", "-P", WRONG_PASSWORD, "archive.zip", "item.hwp"],
                       cwd=folder, check=True)
        with open(os.path.join(folder, "archive.zip"), "rb") as archive:
            return archive.read()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def make_test_ca(tls_folder):
    """A CA and a server certificate for 127.0.0.1 and localhost, made afresh each start."""
    def run(*args):
        subprocess.run(["openssl", *args], cwd=tls_folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "30",
        "-subj", "/CN=Local Service Test CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(tls_folder, "server.ext"), "w") as extensions:
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                         "basicConstraints=CA:FALSE\n"
                         "extendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.pem", "-days", "30", "-extfile", "server.ext")
    os.chmod(os.path.join(tls_folder, "ca.key"), 0o600)
    os.chmod(os.path.join(tls_folder, "server.key"), 0o600)


class ServiceServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, label, state, tls_context, verbose):
        super().__init__(address, ServiceHandler, bind_and_activate=False)
        if label == "web":
            # Small segments and a small receive window for the uploads: on loopback a
            # client's send buffer otherwise grows past a whole bundle, and a slowly read
            # upload (upload_slow) would not hold the client's progress back.
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, WEB_RECEIVE_BUFFER)
            self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, WEB_SEGMENT_SIZE)
        try:
            self.server_bind()
            self.server_activate()
        except OSError:
            self.server_close()
            raise
        self.name_label = label
        self.state = state
        self.tls_context = tls_context
        self.state_verbose = verbose

    def handle_error(self, request, client_address):
        # A client that refuses the certificate or goes away is part of the tests.
        error = sys.exc_info()[1]
        if isinstance(error, (ssl.SSLError, ConnectionError, TimeoutError)):
            return
        super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--content", required=True, help="content folder to serve")
    parser.add_argument("--state", required=True, help="folder for everything the service keeps")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--web-port", type=int, default=0)
    parser.add_argument("--content-port", type=int, default=0)
    parser.add_argument("--file-port", type=int, default=0)
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--exit-with-parent", action="store_true",
                        help="stop when the program that started the service ends")
    options = parser.parse_args()

    state = ServiceState(options.content, options.state)
    tls_folder = state.path("tls")
    make_test_ca(tls_folder)
    tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls_context.load_cert_chain(os.path.join(tls_folder, "server.pem"),
                                os.path.join(tls_folder, "server.key"))

    servers = {
        "web": ServiceServer((options.host, options.web_port), "web", state, None, options.verbose),
        "content": ServiceServer((options.host, options.content_port), "content", state,
                                 tls_context, options.verbose),
        "file": ServiceServer((options.host, options.file_port), "file", state, None, options.verbose),
    }
    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()

    ports = {name: server.server_address[1] for name, server in servers.items()}
    ports["ca_bundle"] = os.path.join(tls_folder, "ca.pem")
    ports_path = state.path("ports.json")
    with open(ports_path + ".tmp", "w") as ports_file:
        json.dump(ports, ports_file)
    os.replace(ports_path + ".tmp", ports_path)
    print("local service: web %(web)d, content %(content)d (https), file %(file)d" % ports, flush=True)

    signal.signal(signal.SIGTERM, lambda *_: stop_event.set())
    signal.signal(signal.SIGINT, lambda *_: stop_event.set())
    parent = os.getppid()
    while not stop_event.wait(1):
        # A test program that dies without stopping the service must not leave it behind.
        if options.exit_with_parent and os.getppid() != parent:
            stop_event.set()
    for server in servers.values():
        server.shutdown()
        server.server_close()


if __name__ == "__main__":
    main()
