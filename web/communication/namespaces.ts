// The nested dictionary's namespaces this folder's screens read, registered when it loads.
import { registerNamespaces } from "../text/dictionary";
import { mention } from "./mentions/mention-text";
import { notifications } from "./notifications/notifications-text";
import { chat } from "./chat/chat-text";
import { meeting } from "./meetings/meeting-text";

const namespaces = { mention, notifications, chat, meeting };
registerNamespaces(namespaces);

type Registered = typeof namespaces;
declare module "../text/dictionary" {
  interface Namespaces extends Registered {}
}
