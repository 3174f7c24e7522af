// The nested dictionary's namespaces this folder's screens read, registered when it loads.
import { registerNamespaces } from "../text/dictionary";
import { tags } from "./sheets/tags-text";
import { overview } from "./overview/overview-text";
import { documents } from "./documents/documents-text";
import { groups } from "./members/groups-text";
import { notificationReview } from "./changes/notification-review-text";
import { changeReview } from "./changes/change-review-text";
import { compare, revision } from "./revisions/compare-text";
import { shareSheet } from "./sheets/share-text";

const namespaces = { tags, overview, documents, groups, notificationReview, changeReview, compare, revision, shareSheet };
registerNamespaces(namespaces);

type Registered = typeof namespaces;
declare module "../text/dictionary" {
  interface Namespaces extends Registered {}
}
