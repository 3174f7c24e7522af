// Host side of the desktop script bridge, injected by the shell at document start into the
// main frame of the window "main" (and only while that frame shows the shell's own origin).
//
// Page-side API
//   window.__NORVANE__            public bridge object
//   window.__NORVANE_INTERNALS__  the same object; its presence marks the desktop shell
//
//   invoke(command, args?, options?) -> Promise<result>
//     command  "plugin:" + plugin + "|" + command, e.g. "plugin:dialog|open"
//     args     a plain record (sent as JSON), or raw bytes (Uint8Array, ArrayBuffer, or an
//              array of numbers) sent as the request body; with raw bytes the command's
//              arguments travel as options.headers, e.g.
//                invoke("plugin:fs|write_file", bytes,
//                       { headers: { path: encodeURIComponent(p), options: JSON.stringify(o) } })
//     result   the command's JSON answer (null for "nothing"), or an ArrayBuffer for
//              commands that answer with bytes ("plugin:fs|read_file")
//     errors   the promise rejects with the host's error text (a string), e.g. when the
//              command is not granted, the path is outside the file scope, or the shell
//              does not implement a granted command ("unsupported command: ...")
//
//   new Channel(onmessage?)  an ordered message channel for progress; pass it inside args
//     (e.g. invoke("plugin:updater|download", { onEvent: channel, rid })). Messages reach
//     channel.onmessage in the order the host sent them.
//
//   selfTestReportPath  where the offline self-test writes its report (the one file granted for it)
//
//   Native resources (update metadata, downloaded bytes) are numeric handles ("rid");
//   release one with invoke("plugin:resources|close", { rid }).
(() => {
  "use strict";
  if (location.origin !== "__NORVANE_LOCAL_ORIGIN__" || window.__NORVANE_INTERNALS__) return;
  const invokeKey = "__NORVANE_INVOKE_KEY__";
  const endpoint = "norvane://localhost/__ipc/";
  const channels = new Map();
  let nextChannelId = 1;

  class Channel {
    constructor(onmessage) {
      this.id = nextChannelId++;
      this.onmessage = typeof onmessage === "function" ? onmessage : () => {};
      this.nextIndex = 0;
      this.pending = new Map();
      channels.set(this.id, this);
    }
    toJSON() {
      return "__CHANNEL__:" + this.id;
    }
  }

  // Called by the host; indexes let messages that arrive out of order wait for their turn.
  function deliver(channelId, index, message) {
    const channel = channels.get(channelId);
    if (!channel) return;
    channel.pending.set(index, message);
    while (channel.pending.has(channel.nextIndex)) {
      const next = channel.pending.get(channel.nextIndex);
      channel.pending.delete(channel.nextIndex);
      channel.nextIndex += 1;
      try {
        channel.onmessage(next);
      } catch (error) {
        console.error(error);
      }
    }
  }

  function rawBody(args) {
    if (args instanceof ArrayBuffer) return new Uint8Array(args);
    if (ArrayBuffer.isView(args)) return new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
    if (Array.isArray(args)) return Uint8Array.from(args);
    return null;
  }

  async function invoke(command, args = {}, options = {}) {
    const headers = { "X-Norvane-Invoke-Key": invokeKey };
    let body;
    const raw = rawBody(args);
    if (raw) {
      headers["Content-Type"] = "application/octet-stream";
      for (const [name, value] of Object.entries(options.headers || {})) headers[name] = String(value);
      body = raw;
    } else {
      headers["Content-Type"] = "application/json";
      body = JSON.stringify(args ?? {});
    }
    const response = await fetch(endpoint + encodeURIComponent(command), { method: "POST", headers, body });
    const type = response.headers.get("Content-Type") || "";
    if (!response.ok) {
      const text = await response.text();
      let message = text;
      try {
        message = JSON.parse(text);
      } catch {}
      throw typeof message === "string" ? message : text;
    }
    if (type.startsWith("application/octet-stream")) return response.arrayBuffer();
    const text = await response.text();
    return text === "" ? null : JSON.parse(text);
  }

  // Where the page's offline self-test writes its report (the one file the scope grants for it).
  const selfTestReportPath = "__NORVANE_SELF_TEST_REPORT__";
  const bridge = Object.freeze({ invoke, Channel, deliver, selfTestReportPath });
  Object.defineProperty(window, "__NORVANE__", { value: bridge });
  Object.defineProperty(window, "__NORVANE_INTERNALS__", { value: bridge });
})();
