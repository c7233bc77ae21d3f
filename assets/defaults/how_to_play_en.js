// Shows one tip of the day on the how-to-play page.
(function () {
  var tips = [
    "More tickets give you more chances: take every free ticket the game allows.",
    "Keep the live screen open: numbers are marked for you as they are called.",
    "Turn the sound on to hear the host call each number."
  ];
  var tip = document.getElementById("tip");
  if (tip) tip.textContent = "Tip: " + tips[new Date().getDate() % tips.length];
})();
