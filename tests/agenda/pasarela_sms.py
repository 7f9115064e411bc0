"""A stand-in SMS gateway on 127.0.0.1 for the tests: prints its port, records the raw request
line of every POST in the file given, and answers by the last digit of the number (des):
0 accepted, 1 an HTML error page, 2 too late, 3 closes without answering, 4 fails first and
accepts afterwards."""
import http.server
import sys
import time
import urllib.parse

registro = sys.argv[1]
vistos = set()


class Pasarela(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        with open(registro, "ab") as f:
            f.write(self.path.encode("latin-1") + b"\n")
        des = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("des", [""])[0]
        ultimo = des[-1:] if des else ""
        if ultimo == "2":
            time.sleep(3)
        if ultimo == "3":
            self.close_connection = True
            return
        if ultimo == "1" or (ultimo == "4" and des not in vistos):
            vistos.add(des)
            cuerpo = b"<html><head><title>500</title></head><body><h1>Internal Server Error</h1>" + b"x" * 400 + b"</body></html>"
            self.send_response(500)
            self.send_header("Content-Type", "text/html")
        else:
            cuerpo = b"#000-OK Mensaje enviado"
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(cuerpo)))
        self.end_headers()
        try:
            self.wfile.write(cuerpo)
        except BrokenPipeError:
            pass

    def log_message(self, *args):
        pass


servidor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pasarela)
print(servidor.server_address[1], flush=True)
servidor.serve_forever()
