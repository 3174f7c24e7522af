import { createServer, type Server } from "node:net";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";

// The smallest SMTP receiver that a mail client will talk to.
interface Received {
  from: string;
  to: string[];
  data: string;
}
const received: Received[] = [];
let smtp: Server;
let server: TestServer;

beforeAll(async () => {
  smtp = createServer((socket) => {
    let buffer = "";
    let current: Received = { from: "", to: [], data: "" };
    let inData = false;
    socket.write("220 test ESMTP\r\n");
    socket.on("data", (chunk) => {
      buffer += chunk.toString("utf8");
      let end: number;
      while ((end = buffer.indexOf(inData ? "\r\n.\r\n" : "\r\n")) >= 0) {
        const line = buffer.slice(0, end);
        buffer = buffer.slice(end + (inData ? 5 : 2));
        if (inData) {
          current.data = line;
          received.push(current);
          current = { from: "", to: [], data: "" };
          inData = false;
          socket.write("250 queued\r\n");
        } else if (/^(EHLO|HELO)/i.test(line)) socket.write("250 test\r\n");
        else if (/^MAIL FROM:/i.test(line)) (current.from = line.slice(10)), socket.write("250 ok\r\n");
        else if (/^RCPT TO:/i.test(line)) current.to.push(line.slice(8)), socket.write("250 ok\r\n");
        else if (/^DATA/i.test(line)) (inData = true), socket.write("354 go on\r\n");
        else if (/^QUIT/i.test(line)) socket.end("221 bye\r\n");
        else socket.write("250 ok\r\n");
      }
    });
  });
  await new Promise<void>((done) => smtp.listen(0, "127.0.0.1", done));
  const port = (smtp.address() as AddressInfo).port;
  server = await startServer({
    env: { NORVANE_AUTO_CONFIRM: "false", NORVANE_SMTP_URL: `smtp://127.0.0.1:${port}`, NORVANE_MAIL_FROM: "Norvane <mail@norvane.test>" },
  });
});
afterAll(async () => {
  await server?.stop();
  smtp?.close();
});

it("sends the confirmation mail by SMTP when a mail server is configured", async () => {
  const email = `smtp-${Date.now()}@example.com`;
  const { error } = await server.client().auth.signUp({ email, password: "long enough 1" });
  expect(error).toBeNull();
  const mail = received.find((m) => m.to.includes(`<${email}>`))!;
  expect(mail.from).toBe("<mail@norvane.test>");
  expect(mail.data).toMatch(/^Subject: =\?UTF-8\?B\?/m);
  const link = mail.data.match(/https?:\/\/\S+\/auth\/v1\/verify\?\S+/)![0];
  expect((await fetch(link, { redirect: "manual" })).status).toBe(303);
  expect((await server.outbox()).length).toBe(0);
});
