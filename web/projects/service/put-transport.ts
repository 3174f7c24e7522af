// How a file reaches a signed upload URL: XHR in the browser (it reports upload
// progress), fetch elsewhere.
export interface PutAnswer {
  status: number;
  text: string;
}

/** Rejects only when the request could not be made or answered at all. */
export type PutTransport = (
  url: string,
  body: FormData,
  headers: Record<string, string>,
  onProgress: (loaded: number, total: number) => void,
) => Promise<PutAnswer>;

export const xhrPut: PutTransport = (url, body, headers, onProgress) =>
  new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open("PUT", url);
    for (const [name, value] of Object.entries(headers)) xhr.setRequestHeader(name, value);
    xhr.upload.onprogress = (event) => {
      if (event.lengthComputable) onProgress(event.loaded, event.total);
    };
    xhr.onload = () => resolve({ status: xhr.status, text: xhr.responseText });
    xhr.onerror = () => reject(new Error("network error"));
    xhr.onabort = () => reject(new Error("upload aborted"));
    xhr.send(body);
  });

export const fetchPut: PutTransport = async (url, body, headers) => {
  const answer = await fetch(url, { method: "PUT", body, headers });
  return { status: answer.status, text: await answer.text() };
};

export function defaultPutTransport(): PutTransport {
  return typeof XMLHttpRequest === "function" ? xhrPut : fetchPut;
}
