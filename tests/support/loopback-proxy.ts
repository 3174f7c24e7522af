import { createServer, request as forward, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";

/** What the proxy does with the answer to one request: pass it on, or hand it to the test instead. */
export type AnswerHook = (request: IncomingMessage, drop: () => void) => "pass" | "held";

export interface LoopbackProxy {
  url: string;
  /** Called for each answer, once the target has begun to answer (so it has done the work). */
  onAnswer: AnswerHook | null;
  close(): Promise<void>;
}

/**
 * An HTTP proxy on loopback in front of one target, for fault tests: a hook may keep an
 * answer from reaching the client and drop the client's connection instead, as a crash
 * between the commit and the reply does.
 */
export async function startLoopbackProxy(target: string): Promise<LoopbackProxy> {
  const upstream = new URL(target);
  const proxy: LoopbackProxy = { url: "", onAnswer: null, close: async () => undefined };
  const server: Server = createServer((incoming, outgoing) => {
    const out = forward(
      { host: upstream.hostname, port: upstream.port, method: incoming.method, path: incoming.url, headers: { ...incoming.headers, host: upstream.host } },
      (answer) => {
        const drop = () => {
          answer.destroy();
          incoming.socket.destroy();
        };
        if (proxy.onAnswer?.(incoming, drop) === "held") return;
        outgoing.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(outgoing);
      },
    );
    // A target that is down looks like a dropped connection to the client.
    out.on("error", () => incoming.socket.destroy());
    incoming.pipe(out);
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  proxy.url = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  proxy.close = () =>
    new Promise((done) => {
      server.closeAllConnections();
      server.close(() => done());
    });
  return proxy;
}
