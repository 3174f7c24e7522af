// Guest, share, quote and invitation tokens and auth secrets must never reach the
// diagnostics log, its kept tail or the error reports: they grant access to whoever
// reads them.

const SECRET_PARAMS =
  /([?&#](?:access_token|refresh_token|provider_token|provider_refresh_token|id_token|token|token_hash|code|apikey)=)[^&#\s"'<>]*/gi;
const TOKEN_SEGMENT = /(\/(?:external|share|quote|invite)\/)([^/?#\s"'<>]+)/gi;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const JWT = /\beyJ[\w-]{4,}\.[\w-]{4,}\.[\w-]+/g;
const BEARER = /\b(Bearer\s+)[\w.~+/=-]+/gi;

export const REDACTED = "[redacted]";

export function redactText(text: string): string {
  return text
    .replace(SECRET_PARAMS, `$1${REDACTED}`)
    .replace(TOKEN_SEGMENT, (whole, prefix: string, segment: string) =>
      UUID.test(segment) ? whole : `${prefix}${REDACTED}`,
    )
    .replace(JWT, REDACTED)
    .replace(BEARER, `$1${REDACTED}`);
}
