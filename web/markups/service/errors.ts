/** A review write that reached fewer rows than it was asked for. */
export class MarkupReviewFailed extends Error {
  readonly affected: number;
  readonly requested: number;

  constructor(affected: number, requested: number) {
    super(`review write affected ${affected} of ${requested} requested rows`);
    this.name = "MarkupReviewFailed";
    this.affected = affected;
    this.requested = requested;
  }
}

/** A save's request that did not answer within its time limit; local edits stay. */
export const MARKUP_REQUEST_TIMED_OUT = "마크업 저장 요청이 시간 안에 응답하지 않았습니다";
