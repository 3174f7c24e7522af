// The standalone text tables, each {ko, en} and read as TABLE[lang], one line each.
export { TIME_AGO_STRINGS } from "../communication/time-ago-text";
