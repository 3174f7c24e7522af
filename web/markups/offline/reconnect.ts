// When the shell flushes the device's dirty sheets: on every rise of the online flag from
// offline, the first online state counting as one, while someone is signed in. A new user
// starts from "not seen online", so a sign-in while online also flushes that user's edits.
export function createReconnectWatch(flush: (userId: string) => void) {
  let wasOnline = false;
  let seenUser: string | null = null;
  return (online: boolean, userId: string | null): void => {
    if (userId !== seenUser) {
      seenUser = userId;
      wasOnline = false;
    }
    if (!userId) return;
    const rose = online && !wasOnline;
    wasOnline = online;
    if (rose) flush(userId);
  };
}
