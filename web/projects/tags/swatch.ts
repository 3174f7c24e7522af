// Tag and group colours reach style attributes: only "#rrggbb" gets there, anything else
// shows the fallback.
const HEX_COLOUR = /^#[0-9a-f]{6}$/i;

export function swatchColour(colour: string | null | undefined, fallback: string): string {
  return colour && HEX_COLOUR.test(colour) ? colour : fallback;
}
