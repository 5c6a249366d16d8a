program nested;
