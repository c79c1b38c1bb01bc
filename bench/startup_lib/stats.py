"""Medians, spreads and pairwise ratios of the runs' figures."""

import statistics


def summary(values):
    """median, quartiles (statistics' 'inclusive' method) and the range; None when empty."""
    values = sorted(v for v in values if v is not None)
    if not values:
        return None
    if len(values) >= 2:
        q1, _, q3 = statistics.quantiles(values, n=4, method="inclusive")
    else:
        q1 = q3 = values[0]
    return {"n": len(values), "median": statistics.median(values), "q1": q1, "q3": q3,
            "min": values[0], "max": values[-1]}


def pairwise_ratios(numerators, denominators):
    """numerators[i] / denominators[i] for every i where both were measured."""
    return [a / b for a, b in zip(numerators, denominators)
            if a is not None and b is not None and b > 0]


def median_interval(values, level=0.95, resamples=4000, seed=7):
    """A bootstrap interval for the median of values (percentile method, fixed seed so a
    report is reproducible from its raw runs); None with fewer than 3 values. With the
    machine shared, this is what says whether a median is above a target or only noise."""
    import random
    values = [v for v in values if v is not None]
    if len(values) < 3:
        return None
    rng = random.Random(seed)
    medians = sorted(statistics.median(rng.choices(values, k=len(values)))
                     for _ in range(resamples))
    tail = (1.0 - level) / 2.0
    return medians[int(tail * resamples)], medians[min(resamples - 1, int((1.0 - tail) * resamples))]
