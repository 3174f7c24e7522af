// The notice of survey net maps that an export could not draw: the message, then each map's
// caption and why it is missing.
import { useDictionary } from "../../text/lang";
import type { MissingNetMap } from "../fill/photos";

export interface MissingMaps {
  message: string;
  maps: readonly MissingNetMap[];
}

export function MissingMapsNotice({ missing }: { missing: MissingMaps }) {
  const l = useDictionary().report;
  return (
    <div className="nv-tpl-notice" role="status">
      <strong>{l.tplNoticeTag}</strong> {missing.message}
      <ul>
        {missing.maps.map((map) => (
          <li key={`${map.section}:${map.index}`}>{`${map.caption} — ${l.tplNetMapReason(map.reason)}`}</li>
        ))}
      </ul>
    </div>
  );
}
