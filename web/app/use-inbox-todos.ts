// The inbox to-do count the bell shows, asked again whenever the user or the route changes;
// 0 without a user, failures keep it at 0.
import { useEffect, useState } from "react";
import { countInboxTodos, queryActionInbox } from "../communication/inbox/service";

export function useInboxTodos(userId: string | null, route: string): number {
  const [answer, setAnswer] = useState<{ userId: string; count: number } | null>(null);
  useEffect(() => {
    if (!userId) return;
    let current = true;
    queryActionInbox().then(
      (items) => current && setAnswer({ userId, count: countInboxTodos(items) }),
      () => current && setAnswer({ userId, count: 0 }),
    );
    return () => {
      current = false;
    };
  }, [userId, route]);
  return answer !== null && answer.userId === userId ? answer.count : 0;
}
