// People and drawing files for the projects and sheets contract tests.
import type { SupabaseClient } from "@supabase/supabase-js";
import { PDFDocument, rgb } from "pdf-lib";
import type { Me } from "../../web/projects/service";
import type { TestServer } from "./harness";

export interface Person extends Me {
  client: SupabaseClient;
}

export async function signedUp(server: TestServer, name: string): Promise<Person> {
  const client = server.client();
  const email = `${name}-${crypto.randomUUID().slice(0, 8)}@example.com`;
  const { data, error } = await client.auth.signUp({ email, password: "pass-word-1", options: { data: { name } } });
  if (error || !data.user) throw new Error(`sign-up of ${name} failed: ${error?.message}`);
  return { id: data.user.id, name, email, client };
}

/** A 400 × 300 plan with a wall; moving the wall is a revision. */
export async function wallPlanPdf(wallX: number): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const page = doc.addPage([400, 300]);
  page.drawRectangle({ x: 20, y: 20, width: 360, height: 260, borderColor: rgb(0, 0, 0), borderWidth: 2 });
  page.drawRectangle({ x: wallX, y: 40, width: 8, height: 200, color: rgb(0, 0, 0) });
  return doc.save();
}

export async function pdfBytes(pages = 1, extra = ""): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  for (let i = 0; i < pages; i++) doc.addPage([400, 300]).drawText(`page ${i + 1}`, { x: 20, y: 20 });
  const bytes = await doc.save();
  return extra ? new Uint8Array([...bytes, ...new TextEncoder().encode(extra)]) : bytes;
}

export function fileOf(bytes: Uint8Array, name: string, type = "application/pdf"): File {
  return new File([bytes as Uint8Array<ArrayBuffer>], name, { type });
}

/** The smallest JPEG header: enough for the type check. */
export const JPEG_BYTES = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0xff, 0xd9]);

// The standard anti-virus test string, assembled so that this source is not itself flagged.
export const TEST_VIRUS = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$" + "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

export function hex(text: string): string {
  return [...new TextEncoder().encode(text)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

export async function rows(server: TestServer, query: string): Promise<string[]> {
  const out = await server.sql(query);
  return out === "" ? [] : out.split("\n");
}
