#!/usr/bin/python3
"""A real SMTP server for the mail tests, on 127.0.0.1 (aiosmtpd).

Prints "PORT <n>" once listening and runs until stdin closes. Every accepted message is
parsed with Python's own e-mail parser and written to DIR/<n>.json (envelope, decoded
headers, parts with their bytes in base64), so the tests read it back independently of the
encoder under test. Options make it misbehave the ways a real server does.
"""
import argparse, asyncio, logging, warnings, base64, email, email.policy, json, os, socket, ssl, sys, threading, time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

p = argparse.ArgumentParser()
p.add_argument('--dir', required=True)
p.add_argument('--refuse-rcpt')
p.add_argument('--refuse-from')
p.add_argument('--auth', help='user:password required')
p.add_argument('--drop-data', action='store_true', help='close the connection instead of answering DATA')
p.add_argument('--starttls', nargs=2, metavar=('CERT', 'KEY'))
p.add_argument('--smtps', nargs=2, metavar=('CERT', 'KEY'))
p.add_argument('--silent', action='store_true', help='accept connections and never answer')
p.add_argument('--discard', action='store_true', help='accept messages without parsing or keeping them')
a = p.parse_args()
# Refusals are what the tests ask for: keep the server's own tracebacks out of the test log.
logging.disable(logging.CRITICAL)
warnings.simplefilter('ignore')


def free_port():
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    n = s.getsockname()[1]
    s.close()
    return n


class Handler:
    count = 0

    async def handle_MAIL(self, server, session, envelope, address, options):
        if a.refuse_from and address == a.refuse_from:
            return '553 5.7.1 <%s>: Sender address rejected: not owned by user' % address
        envelope.mail_from = address
        envelope.mail_options.extend(options)
        return '250 OK'

    async def handle_RCPT(self, server, session, envelope, address, options):
        if a.refuse_rcpt and address == a.refuse_rcpt:
            return '550 5.1.1 <%s>: Recipient address rejected: User unknown' % address
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        if a.discard:
            Handler.count += 1
            return '250 2.0.0 Ok: queued'
        if a.drop_data:
            server.transport.close()
            return '250 never seen'
        msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        parts = []
        for part in msg.walk():
            if part.is_multipart():
                continue
            parts.append({'type': part.get_content_type(),
                          'filename': part.get_filename(),
                          'data': base64.b64encode(part.get_payload(decode=True) or b'').decode()})
        Handler.count += 1
        out = {'mail_from': envelope.mail_from, 'rcpt_tos': envelope.rcpt_tos,
               'mail_options': envelope.mail_options,
               'subject': str(msg['subject']), 'from': str(msg['from']), 'to': str(msg['to']),
               'content_type': msg.get_content_type(), 'date': str(msg['date']),
               'parts': parts}
        path = os.path.join(a.dir, '%d.json' % Handler.count)
        with open(path + '.tmp', 'w') as f:
            json.dump(out, f)
        os.rename(path + '.tmp', path)
        return '250 2.0.0 Ok: queued'


def authenticator(server, session, envelope, mechanism, auth_data):
    user, password = a.auth.split(':', 1)
    ok = auth_data.login.decode() == user and auth_data.password.decode() == password
    return AuthResult(success=ok, handled=False)


def context(pair):
    c = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    c.load_cert_chain(pair[0], pair[1])
    return c


port = free_port()
if a.silent:
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(('127.0.0.1', port))
    srv.listen(5)
    held = []
    threading.Thread(target=lambda: [held.append(srv.accept()) for _ in iter(int, 1)], daemon=True).start()
else:
    kw = {}
    if a.auth:
        kw.update(authenticator=authenticator, auth_require_tls=False, auth_required=True)
    if a.starttls:
        kw.update(tls_context=context(a.starttls), require_starttls=False)
    if a.smtps:
        kw.update(ssl_context=context(a.smtps))
    ctl = Controller(Handler(), hostname='127.0.0.1', port=port, server_hostname='localhost', **kw)
    ctl.start()

print('PORT %d' % port, flush=True)
sys.stdin.read()
