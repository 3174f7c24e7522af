// One page of the document pane: the rendered page as an image, the sections' highlights over
// it, and the picture slots that take a clicked, dropped or pasted image.
import { useMemo, useRef, type ClipboardEvent, type DragEvent, type MouseEvent } from "react";
import type { HwpDocument, HwpImageSlot } from "../../documents/hwp/hwpBridge";
import { useDictionary } from "../../text/lang";
import { highlightTone, paragraphAt, type Box } from "./highlights";
import type { PaneLocation } from "./locations";
import { pageStops } from "./stops";

export interface DocPageProps {
  page: number;
  doc: HwpDocument;
  image: string | null;
  size: { width: number; height: number };
  scale: number;
  locations: readonly PaneLocation[];
  focused: string | null;
  editable: boolean;
  register: (element: HTMLElement | null) => void;
  onSection: (title: string) => void;
  onParagraph: (sec: number, para: number) => void;
  onImage: (slot: HwpImageSlot, file: Blob) => void;
}

const place = (box: Box, scale: number) => ({ left: box.x * scale, top: box.y * scale, width: box.w * scale, height: box.h * scale });

const imageOf = (items: DataTransferItemList | undefined, files: FileList | undefined): Blob | null =>
  files?.[0] ?? Array.from(items ?? []).find((item) => item.kind === "file")?.getAsFile() ?? null;

export function DocPage({ page, doc, image, size, scale, locations, focused, editable, register, onSection, onParagraph, onImage }: DocPageProps) {
  const l = useDictionary().report;
  const picker = useRef<HTMLInputElement>(null);
  const pickFor = useRef<HwpImageSlot | null>(null);
  // The layout is read again whenever the page is drawn again.
  const runs = useMemo(() => (image ? doc.pageTextRuns(page) : []), [doc, page, image]);
  const slots = useMemo(() => (image && editable ? doc.pageImageSlots(page) : []), [doc, page, image, editable]);
  const stops = useMemo(() => pageStops(runs, locations, slots, editable), [runs, locations, slots, editable]);

  const pick = (event: MouseEvent<HTMLDivElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    const hit = paragraphAt(runs, (event.clientX - rect.left) / scale, (event.clientY - rect.top) / scale);
    if (hit) onParagraph(hit.sec, hit.para);
  };
  const drop = (slot: HwpImageSlot) => (event: DragEvent) => {
    event.preventDefault();
    const file = imageOf(event.dataTransfer?.items, event.dataTransfer?.files);
    if (file) onImage(slot, file);
  };
  const paste = (slot: HwpImageSlot) => (event: ClipboardEvent) => {
    const file = imageOf(event.clipboardData?.items, event.clipboardData?.files);
    if (!file) return;
    event.preventDefault();
    onImage(slot, file);
  };

  return (
    <figure
      ref={register}
      className="nv-docpane__page"
      style={{ width: size.width * scale, height: size.height * scale }}
      aria-label={l.tplDocPage(page + 1, doc.pageCount)}
    >
      {image && (
        <div className="nv-docpane__surface" onClick={pick}>
          <img src={image} alt="" width={size.width * scale} height={size.height * scale} draggable={false} />
          {stops.map((stop) => {
            if (stop.kind === "section") {
              const { loc } = stop;
              return (
                <button
                  key={stop.key}
                  type="button"
                  title={loc.title}
                  aria-pressed={loc.title === focused}
                  className={`nv-docpane__hl nv-docpane__hl--${highlightTone(loc.state, loc.kind)}${loc.title === focused ? " nv-docpane__hl--focused" : ""}`}
                  style={place(stop.box, scale)}
                  onClick={(event) => {
                    event.stopPropagation();
                    onSection(loc.title);
                  }}
                >
                  <span className="nv-sr-only">{loc.title}</span>
                </button>
              );
            }
            if (stop.kind === "paragraph") {
              // Reached by keyboard; a pointer goes through to the surface's hit test.
              return (
                <button
                  key={stop.key}
                  type="button"
                  className="nv-docpane__para"
                  data-para={`${stop.sec}:${stop.para}`}
                  style={place(stop.box, scale)}
                  onClick={(event) => {
                    event.stopPropagation();
                    onParagraph(stop.sec, stop.para);
                  }}
                >
                  <span className="nv-sr-only">{l.tplDocParaTarget(stop.text)}</span>
                </button>
              );
            }
            const { slot } = stop;
            return (
              <button
                key={stop.key}
                type="button"
                className="nv-docpane__slot"
                title={l.tplImgSlotHint}
                aria-label={l.tplImgSlotHint}
                style={place(stop.box, scale)}
                onClick={(event) => {
                  event.stopPropagation();
                  pickFor.current = slot;
                  picker.current?.click();
                }}
                onDragOver={(event) => event.preventDefault()}
                onDrop={drop(slot)}
                onPaste={paste(slot)}
              />
            );
          })}
        </div>
      )}
      {slots.length > 0 && (
        <input
          ref={picker}
          type="file"
          accept="image/jpeg,image/png,image/webp,image/gif,image/bmp"
          hidden
          onChange={(event) => {
            const file = event.target.files?.[0];
            event.target.value = "";
            if (file && pickFor.current) onImage(pickFor.current, file);
          }}
        />
      )}
    </figure>
  );
}
